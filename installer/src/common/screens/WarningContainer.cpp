/*
 * Sets up an ExpandContainer as an alert-coloured block of huge text at weight 0 that starts
 * collapsed. setText opens it for a text and closes it for an empty one.
 */
#include "common/screens/WarningContainer.h"

#include "common/ui/Label.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextStyles.h"

namespace vld {

WarningContainer::WarningContainer()
    : label(makePtr<Label>())
{
    setStyles(hugeTextStyle());
    setStyle<styles::TextWeight>(0);
    setBackgroundColor(StyleLink<styles::AlertColor> {});
    setPadding(10, 20, 10, 20);
    setExpanded(false, true);
    setVisibility(Visibility::collapsed);

    label->setTextAlignment(Alignment::start);
    label->setWrapMode(WrapMode::wrap);
    label->setHorizontalAlignment(Alignment::fill);
    // Warnings name products of the catalogue and running programs: brackets in them are text.
    label->setMarkupEnabled(false);
    addChild(label);
}

WarningContainer::~WarningContainer() = default;

void WarningContainer::setText(const std::wstring& text)
{
    // Returning before the label is touched is what leaves the old text showing while the block
    // shuts.
    if (text.empty()) {
        setExpanded(false, false);
        return;
    }
    label->setText(text);
    setExpanded(true, false);
}

} // namespace vld
