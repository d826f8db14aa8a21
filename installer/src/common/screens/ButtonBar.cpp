/*
 * Builds the installer's bottom row in a fixed order: the spinner first, then the message that
 * fills the free width, then whatever addButton appends, so the buttons line up at the right. The
 * busy property drives the rest. When it changes, propertiesChanged shows or collapses the spinner
 * and swaps the left padding, for example from 40 to 20 once busy is set.
 */
#include "common/screens/ButtonBar.h"

#include "common/screens/InstallerStyles.h"
#include "common/ui/Label.h"
#include "common/ui/ProgressSpinner.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"

namespace vld {
namespace {

// Both side paddings start at this value; only the left one changes with busy.
constexpr float sidePadding = 40;
// The spinner brings its own gap to the edge.
constexpr float busyLeftPadding = 20;

} // namespace

ButtonBar::ButtonBar()
    : message(makePtr<Label>())
    , spinner(makePtr<ProgressSpinner>())
{
    setBackgroundColor(0x80000000);
    setPadding(0, sidePadding, 0, sidePadding);
    setSpacing(20);
    setStyles(hugeTextStyle());
    setStyle<styles::TextWeight>(0);
    setFixedHeight(56);

    spinner->setHorizontalAlignment(Alignment::start);
    spinner->setVerticalAlignment(Alignment::center);
    spinner->setFixedSize(32, 32);
    addChild(spinner);

    // Filling the row pushes the buttons to the right edge.
    message->setHorizontalAlignment(Alignment::fill);
    message->setVerticalAlignment(Alignment::center);
    // Status lines carry product names and e-mail addresses: brackets in them are text.
    message->setMarkupEnabled(false);
    addChild(message);
}

ButtonBar::~ButtonBar() = default;

void ButtonBar::propertiesChanged(const ChangeSet& changes)
{
    ListContainer::propertiesChanged(changes);
    // Other property changes pass through untouched; only busy toggles the spinner and the
    // padding.
    if (changes.contains(&busy)) {
        spinner->setVisibility(busy ? Visibility::visible : Visibility::collapsed);
        setPaddingLeft(busy ? busyLeftPadding : sidePadding);
    }
}

ptr<TextButton> ButtonBar::addButton(bool primary)
{
    const ptr<TextButton> button = makePtr<TextButton>();
    button->setVerticalAlignment(Alignment::center);
    button->setPaddingLeft(20);
    button->setPaddingRight(20);
    button->setFixedHeight(36);
    if (primary)
        button->setStyles(primaryButtonStyle());
    // Returns the pointer that addChild hands back, so callers can set the text and wire clicks on
    // it.
    return addChild(button);
}

void ButtonBar::setText(const std::wstring& text)
{
    message->setText(text);
}

const std::wstring& ButtonBar::getText() const
{
    return message->getText();
}

} // namespace vld
