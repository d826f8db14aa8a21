/*
 * Builds a push button from a ListContainer row holding an icon box (with a VectorDrawing inside)
 * and a Label, and turns pointer, Enter-key and focus events into a clicked signal and colour
 * changes. The constructor wires each event to a handler. The handlers set the hovered, pressed
 * and focused flags and call updateColors, which picks caption and background colours from style
 * keys and passes the caption colour on to the icon. propertiesChanged carries each property
 * change into the children: icon and caption layout, icon zoom and loading, caption text and the
 * disabled look.
 */
#include "common/ui/TextButton.h"

#include "common/ui/Resource.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/UI.h"

#include <cmath>

namespace vld {

// The row and the icon box start empty; the icon box and label are placed only when
// propertiesChanged sees an iconPosition change.
TextButton::TextButton()
    : iconBox(makePtr<UIComponent>())
    , icon(makePtr<VectorDrawing>())
    , label(makePtr<Label>())
    , row(makePtr<ListContainer>(0))
{
    setStyle<styles::MouseCursor>(MouseCursor::hand);
    row->setHorizontalAlignment(Alignment::fill);
    row->setVerticalAlignment(Alignment::fill);
    addChild(row);
    iconBox->setHitTestable(false);
    // Icons may sit at fractional positions.
    iconBox->setRoundingMode(RoundingMode::none);
    icon->setHorizontalAlignment(Alignment::center);
    icon->setVerticalAlignment(Alignment::center);
    icon->setOverrideColorEnabled(true);
    icon->setRoundingMode(RoundingMode::none);
    iconBox->addChild(icon);
    label->setHitTestable(false);
    label->setVerticalAlignment(Alignment::center);
    // The button receives every pointer event itself.
    setChildrenHitTestable(false);

    // Handlers run whether the button is the target or a child's event bubbles up to it.
    const EventPhase phase = EventPhase::targetAndBubbling;
    mouseEventSlot(MouseEventType::buttonDown, phase).then(this, &TextButton::onButtonDown);
    mouseEventSlot(MouseEventType::buttonUp, phase).then(this, &TextButton::onButtonUp);
    // Losing the capture goes through onButtonUp, so a press does not stay down.
    mouseEventSlot(MouseEventType::captureLost, phase).then(this, &TextButton::onButtonUp);
    mouseEventSlot(MouseEventType::enter, phase).then(this, &TextButton::onHover);
    mouseEventSlot(MouseEventType::leave, phase).then(this, &TextButton::onHover);
    keyEventSlot(KeyEventType::keyDown, phase).then(this, &TextButton::onKeyDown);
    focusEventSlot(FocusEventType::gained, phase).then(this, &TextButton::onFocus);
    focusEventSlot(FocusEventType::lost, phase).then(this, &TextButton::onFocus);
}

TextButton::~TextButton() = default;

void TextButton::setContentVerticalAlignment(Alignment alignment)
{
    label->setVerticalAlignment(alignment);
    iconBox->setVerticalAlignment(alignment);
}

// Pointer and keyboard.

void TextButton::onButtonDown(MouseEvent& event)
{
    const ptr<UI> owner = getUI();
    // Only an unhandled left press counts, and only while the button is in a UI, since the capture
    // is taken through it; with the capture the release comes here even if the pointer has left.
    if (!event.handled && event.button == MouseButton::left && owner) {
        owner->setMouseCapture(sharedFromRaw(this), false);
        pointer.down = true;
        event.setHandled();
        repaint();
    }
    // Runs for every press, taken or not, so the colours follow the current flags.
    updateColors();
}

void TextButton::onButtonUp(MouseEvent& event)
{
    const bool release = event.type == MouseEventType::buttonUp && event.button == MouseButton::left;
    // Acts only after a press this button took; a captureLost clears the press without a click.
    if (pointer.down && (release || event.type == MouseEventType::captureLost)) {
        // Cleared before the capture is released, so any later pass through here, such as a
        // captureLost, finds nothing pressed.
        pointer.down = false;
        if (release)
            if (const ptr<UI> owner = getUI())
                owner->releaseMouseCapture();
        event.setHandled();
        repaint();
        // A click needs the pointer over the button when the button goes up.
        if (release && pointer.hovered)
            clicked.emit(*this, event);
    }
    updateColors();
}

void TextButton::onHover(MouseEvent& event)
{
    // leave, like anything other than enter, sets it false.
    pointer.hovered = event.type == MouseEventType::enter;
    updateColors();
    label->onHoverStart(*this);
}

void TextButton::onKeyDown(KeyEvent& event)
{
    // Enter clicks only an enabled, focusable button in a UI; other keys pass through unhandled.
    if (!enabled || !isFocusable() || event.keyCode != KeyCode::enter || !getUI())
        return;
    // The made-up press sits at the button's local origin in window coordinates and leaves hovered
    // and down untouched, so no pressed look shows.
    MouseEvent made(MouseEventType::buttonDown, 2, MouseButton::left, localToWindow(Point {}), Point {},
        event.modifiers, MetaModePayload::empty());
    clicked.emit(*this, made);
}

void TextButton::onFocus(FocusEvent& event)
{
    focused = event.type == FocusEventType::gained;
    updateColors();
}

// Properties.

void TextButton::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    if (changes.contains(&iconPosition)) {
        // Both children are detached from whatever held them, the row or, for behind, the button
        // itself, before being placed again.
        row->removeAllChildren();
        iconBox->removeFromParent();
        label->removeFromParent();
        const bool across = iconPosition == left || iconPosition == right;
        const bool stacked = iconPosition == above || iconPosition == below;
        if (across) {
            row->setOrientation(0);
            iconBox->setHorizontalAlignment(Alignment::start);
            iconBox->setVerticalAlignment(Alignment::center);
        } else if (stacked) {
            row->setOrientation(1);
            iconBox->setHorizontalAlignment(Alignment::center);
            iconBox->setVerticalAlignment(Alignment::start);
        } else {
            iconBox->setHorizontalAlignment(Alignment::center);
            iconBox->setVerticalAlignment(Alignment::center);
        }
        // Example: below gives a vertical row with the label first and the icon under it.
        if (iconPosition == left || iconPosition == above) {
            row->addChild(iconBox);
            row->addChild(label);
        } else if (across || stacked) {
            row->addChild(label);
            row->addChild(iconBox);
        } else {
            // These two go straight into the button and overlap; the row stays empty.
            addChild(iconBox);
            addChild(label);
        }
    }
    const float iconScale = readStyle<IconScale>();
    if (changes.contains(styleKey<IconScale>()) || changes.contains(styleKey<styles::TextLineHeight>())
        || changes.contains(styleKey<AutoScaleIcon>())) {
        float zoom = iconScale;
        // An unset AutoScaleIcon counts as on. With IconScale 1.75 and line height 15 the zoom is
        // 1.75 × 15 / 27 ≈ 0.97; at line height 27 it is 1.75.
        if (getStyles().tryRead<AutoScaleIcon>().value_or(true))
            zoom = iconScale * readStyle<styles::TextLineHeight>() / 27;
        icon->setZoom(zoom);
    }
    const bool iconChanged = changes.contains(&iconName) || changes.contains(&iconSize);
    if (iconChanged) {
        // Three times the scale, rounded up: 1.75 gives 5.25, so 6.
        row->setSpacing(std::ceil(3 * iconScale));
        if (!iconName.empty()) {
            icon->loadResource(iconName);
            iconBox->setVisibility(Visibility::visible);
        } else if (iconSize.width <= -1 && iconSize.height <= -1) {
            icon->setImage({});
            iconBox->setVisibility(Visibility::collapsed);
        } else {
            iconBox->setVisibility(Visibility::visible);
        }
        // -1 on an axis lets the icon's own size decide that axis.
        iconBox->setFixedSize(iconSize);
    }
    if (changes.contains(&text)) {
        label->setText(text);
        // An empty caption collapses so it takes no room beside the icon.
        label->setVisibility(text.empty() ? Visibility::collapsed : Visibility::visible);
    }
    if (changes.contains(&tintIcon))
        icon->setOverrideColorEnabled(tintIcon);
    // Any style change may alter the colours updateColors reads, so it reruns.
    if ((iconChanged && !iconName.empty()) || stylesChanged(changes) || changes.contains(&iconColor)
        || changes.contains(&toggled)) {
        applyIconColor();
        updateColors();
    }
    if (changes.contains(&enabled) || changes.contains(styleKey<styles::DisabledColorMatrix>())) {
        setHitTestable(enabled);
        // With focusableWhenEnabled off, focusability is left as it was.
        if (focusableWhenEnabled)
            setFocusable(enabled);
        // The disabled look is a layer paint with the style's colour matrix as filter; re-enabling
        // drops it.
        if (enabled) {
            clearLayerPaint();
        } else {
            Paint disabledLook;
            disabledLook.colorFilter = readStyle<styles::DisabledColorMatrix>();
            setLayerPaint(disabledLook);
        }
    }
    if (changes.contains(propertyKeys::layout) || changes.contains(&iconOffset))
        iconBox->setCenterOffset(label->getCenterOffset() - iconOffset);
}

void TextButton::applyIconColor()
{
    // A zero iconColor follows the label's text colour, including any hover or toggled colour
    // updateColors set on it.
    icon->setOverrideColor(iconColor != 0 ? iconColor : label->readStyle<styles::TextColor>());
}

void TextButton::updateColors()
{
    // Focus gives the same lit look as hover.
    const bool lit = pointer.hovered || focused;
    const Color hoverColor = readStyle<styles::TextColorHover>();
    std::optional<Color> caption;
    Color background;
    if (!toggled) {
        if (lit)
            caption = hoverColor != 0 ? hoverColor : readStyle<styles::TextColor>();
        // The clicked colour shows only while lit; a press dragged outside falls back to
        // BackgroundColor.
        background = !lit  ? readStyle<BackgroundColor>()
            : pointer.down ? readStyle<ClickedBackgroundColor>()
                           : readStyle<HoveredBackgroundColor>();
    } else {
        // Toggled: a set hover colour wins while lit, otherwise ToggledTextColor.
        caption = lit && hoverColor != 0 ? hoverColor : readStyle<ToggledTextColor>();
        // toggleInverts uses the normal text colour as the background, whatever the hover or press
        // state.
        if (toggleInverts)
            background = readStyle<styles::TextColor>();
        else
            background = !lit  ? readStyle<BackgroundColor>()
                : pointer.down ? readStyle<ClickedBackgroundColor>()
                               : readStyle<HoveredBackgroundColor>();
    }
    // Unlit and untoggled, the override is removed so the label inherits its colour again.
    if (caption)
        label->setStyle<styles::TextColor>(*caption);
    else
        label->resetStyle<styles::TextColor>();
    // Runs after the label's colour is set, so a zero iconColor picks up the new caption colour.
    applyIconColor();
    setBackgroundColor(background);
}

} // namespace vld
