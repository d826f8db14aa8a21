/*
 * Builds a text field from an EditBox placed in a ModletScroller's content, with an italic
 * placeholder Label laid over it. Text and focus signals from the edit box show or hide the
 * placeholder. Changes to the vertical and multiLine properties re-orient the scroller and
 * re-align the content and edit box together.
 */
#include "common/ui/ScrollableEditBox.h"

#include "common/ui/StyleKeys.h"

namespace vld {

ScrollableEditBox::ScrollableEditBox()
    : scroller(makePtr<ModletScroller>(Orientation::vertical))
    , editBox(makePtr<EditBox>())
    , placeholder(makePtr<Label>())
{
    scroller->setMargin(0);
    scroller->setContentFillsViewport(true);
    scroller->setScrollBarMode(ModletScroller::collapsed);
    addChild(scroller);
    editBox->setMargin(0);
    editBox->setHitRect(Rect { -10000, -10000, 10000, 10000 });
    scroller->getContent()->addChild(editBox);
    editBox->setScroller(scroller);
    placeholder->setStyle<styles::TextItalic>(true);
    placeholder->setHitTestable(false);
    placeholder->setMargin(0);
    addChild(placeholder);
    setBackgroundColor(StyleLink<styles::ControlBackgroundColor> {});

    // The three connections below use the component's own shared pointer as their token.
    const ptr<ScrollableEditBox> token = sharedFromRaw(this);
    editBox->textChanged().then(token, [this] { updatePlaceholder(false, false); });
    editBox->focusEventSlot(FocusEventType::gained, EventPhase::targetAndBubbling)
        .connect(token, [this](FocusEvent&) { updatePlaceholder(true, true); });
    editBox->focusEventSlot(FocusEventType::lost, EventPhase::targetAndBubbling)
        .connect(token, [this](FocusEvent&) { updatePlaceholder(true, false); });
}

ScrollableEditBox::~ScrollableEditBox() = default;

void ScrollableEditBox::updatePlaceholder(bool focusChange, bool focusGained)
{
    // On a focus event, the event's own direction decides: gained always hides the placeholder,
    // and lost shows it when the text is empty. A text change asks hasFocus instead.
    bool hidden;
    if (focusChange)
        hidden = focusGained || !editBox->getText().empty();
    else
        hidden = !editBox->getText().empty() || editBox->hasFocus();
    placeholder->setVisibility(hidden ? Visibility::hidden : Visibility::visible);
}

void ScrollableEditBox::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    // Whenever the passive colour style changes, the placeholder's text colour is linked to it
    // again.
    if (changes.contains(styleKey<styles::PassiveColor>()))
        placeholder->setStyle<styles::TextColor, styles::PassiveColor>(StyleLink<styles::PassiveColor> {});
    // The layout below runs only when the orientation or the line mode changed.
    if (!changes.contains(&vertical) && !changes.contains(&multiLine))
        return;
    const bool m = multiLine;
    const ptr<UIComponent>& content = scroller->getContent();
    // For horizontal text, multi-line scrolls vertically, with the content filling the width and 6
    // of right padding. Single-line scrolls sideways, with the content filling the height.
    if (!vertical) {
        scroller->setOrientation(m ? Orientation::vertical : Orientation::horizontal);
        content->setHorizontalAlignment(m ? Alignment::fill : Alignment::start);
        content->setVerticalAlignment(m ? Alignment::start : Alignment::fill);
        content->setPaddingRight(m ? 6 : 0);
        content->setPaddingTop(0);
        editBox->setHorizontalAlignment(m ? Alignment::fill : Alignment::start);
        editBox->setVerticalAlignment(Alignment::start);
    } else {
        // Vertical text mirrors the axes: multi-line scrolls sideways, and single-line scrolls
        // vertically with the content aligned to the end.
        scroller->setOrientation(m ? Orientation::horizontal : Orientation::vertical);
        content->setHorizontalAlignment(m ? Alignment::start : Alignment::fill);
        content->setVerticalAlignment(m ? Alignment::fill : Alignment::end);
        content->setPaddingRight(0);
        content->setPaddingTop(m ? 6 : 0);
        editBox->setHorizontalAlignment(Alignment::start);
        editBox->setVerticalAlignment(m ? Alignment::fill : Alignment::end);
    }
    // This gives mode 1 for multi-line and 2 for single-line.
    scroller->setScrollBarMode(2 - (m ? 1 : 0));
    editBox->setVertical(vertical);
    editBox->setMultiLine(m);
    editBox->setWrap(m);
}

} // namespace vld
