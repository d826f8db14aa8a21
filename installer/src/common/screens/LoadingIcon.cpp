/*
 * Builds a centred column that holds a large label with a progress spinner below it. setText
 * changes only the label's text.
 */
#include "common/screens/LoadingIcon.h"

#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/ProgressSpinner.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextStyles.h"

namespace vld {

LoadingIcon::LoadingIcon()
    : label(makePtr<Label>())
{
    // Keeps the whole icon at least 100 wide, even when the label is short or empty.
    setMinWidth(100);
    const ptr<VListContainer> column = addChild(makePtr<VListContainer>());
    column->setMargin(0);
    column->setSpacing(10);

    label->setHorizontalAlignment(Alignment::center);
    label->setMarginBottom(0);
    label->setStyles(hugeTextStyle());
    label->setStyle<styles::TextWeight>(0);
    column->addChild(label);

    // Added to the column after the label, so the spinner sits below the text.
    const ptr<ProgressSpinner> spinner = column->addChild(makePtr<ProgressSpinner>());
    spinner->setHorizontalAlignment(Alignment::center);
    spinner->setMarginTop(0);
}

LoadingIcon::~LoadingIcon() = default;

void LoadingIcon::setText(const std::wstring& text)
{
    label->setText(text);
}

} // namespace vld
