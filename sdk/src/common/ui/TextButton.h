#pragma once
// The toolkit's push button: a caption with an optional vector icon in a row,
// clicked with the left mouse button or, when focused, with Enter, and
// coloured by style keys for its normal, hovered, pressed, focused, toggled
// and disabled looks. A disabled button is drawn through a colour matrix.

#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/VectorDrawing.h"

namespace vld {

class TextButton : public UIComponent {
public:
    struct BackgroundColor {
        using Value = Color;
        static Value defaultValue() { return 0; }
    };
    // While hovered or focused and not pressed.
    struct HoveredBackgroundColor {
        using Value = Color;
        static Value defaultValue() { return 0; }
    };
    struct ClickedBackgroundColor {
        using Value = Color;
        static Value defaultValue() { return 0; }
    };
    struct ToggledTextColor {
        using Value = Color;
        static Value defaultValue() { return 0; }
    };
    // The icon's zoom, and a third of the icon-to-caption spacing.
    struct IconScale {
        using Value = float;
        static Value defaultValue() { return 1.75f; }
    };
    // The icon's zoom also follows the line height.
    struct AutoScaleIcon {
        using Value = bool;
        static Value defaultValue() { return true; }
    };

    enum IconPosition : std::int32_t { left = 0, right = 1, above = 2, below = 3, behind = 4 };

    TextButton();
    ~TextButton() override;

    void propertiesChanged(const ChangeSet& changes) override;

    // The button and the event that clicked it (a made-up button down for Enter).
    Event<UIComponent&, MouseEvent&> clicked;

    void setText(const std::wstring& value) { setProperty(text, value); }
    const std::wstring& getText() const { return text; }
    // The resource name of a ".vec" or SVG icon.
    void setIcon(const std::wstring& name) { setProperty(iconName, name); }
    void setEnabled(bool value) { setProperty(enabled, value); }
    void setFocusableWhenEnabled(bool value) { setProperty(focusableWhenEnabled, value); }
    // -1 on an axis sizes the icon box from the icon.
    void setIconSize(Size value) { setProperty(iconSize, value); }
    void setIconPosition(std::int32_t value) { setProperty(iconPosition, value); }
    // 0 takes the caption's colour.
    void setIconColor(Color value) { setProperty(iconColor, value); }
    void setTintIcon(bool value) { setProperty(tintIcon, value); }
    void setIconOffset(Point value) { setProperty(iconOffset, value); }
    void setToggled(bool value) { setProperty(toggled, value); }
    void setToggleInverts(bool value) { setProperty(toggleInverts, value); }
    // Where icon and caption sit inside the button; they start at the start edge.
    void setContentAlignment(Alignment alignment) { row->setHorizontalAlignment(alignment); }
    void setContentVerticalAlignment(Alignment alignment);

    bool isEnabled() const { return enabled; }
    const std::wstring& getIconName() const { return iconName; }
    bool isHovered() const { return pointer.hovered; }
    bool isDown() const { return pointer.down; }
    const ptr<Label>& getLabel() const { return label; }
    const ptr<VectorDrawing>& getIcon() const { return icon; }
    const ptr<UIComponent>& getIconBox() const { return iconBox; }
    const ptr<ListContainer>& getRow() const { return row; }

private:
    // Press, hover and click of the left button; the button takes the mouse
    // capture while pressed, and a release over it clicks.
    struct PointerState {
        bool hovered = false;
        bool down = false;
    };

    void onButtonDown(MouseEvent& event);
    void onButtonUp(MouseEvent& event);
    void onHover(MouseEvent& event);
    void onKeyDown(KeyEvent& event);
    void onFocus(FocusEvent& event);
    void updateColors();
    void applyIconColor();

    bool enabled = true;
    bool focusableWhenEnabled = false;
    std::wstring text;
    std::wstring iconName;
    Size iconSize { -1, -1 };
    std::int32_t iconPosition = left;
    Color iconColor = 0;
    bool tintIcon = true;
    Point iconOffset;
    bool toggled = false;
    bool toggleInverts = true;
    ptr<UIComponent> iconBox;
    ptr<VectorDrawing> icon;
    ptr<Label> label;
    ptr<ListContainer> row;
    PointerState pointer;
    bool focused = false;
};

} // namespace vld
