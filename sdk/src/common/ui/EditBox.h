#pragma once
// The toolkit's text input: a Label holding the text plus a caret, a
// selection, keyboard and mouse editing, clipboard commands and a blinking
// caret. Single- or multi-line; bound to a Scroller it keeps the caret in
// view. Text positions count code points of the label's text.
//
// Main thread only.

#include "common/system/Ptr.h"
#include "common/ui/DragHandler.h"
#include "common/ui/Label.h"
#include "common/ui/UIComponent.h"

#include <cstdint>
#include <string>

namespace vld {

class Scroller;

class EditBox : public UIComponent {
public:
    // Bits of the pass-through keys: the box leaves these keys to its ancestors.
    enum PassThroughKey : std::uint32_t {
        passEnter = 0x1,
        passTab = 0x2,
        passEscape = 0x4,
        passUpDown = 0x10,
        passLeftRight = 0x20,
    };

    // The caret shows for this long, then hides as long.
    static constexpr std::uint64_t blinkHalfPeriodMs = 500;

    EditBox();
    ~EditBox() override;

    void draw(Canvas& canvas) override;
    void animate() override;
    void propertiesChanged(const ChangeSet& changes) override;

    void setText(const std::wstring& text);
    const std::wstring& getText() const { return label->getText(); }
    void setScroller(const ptr<Scroller>& scroller);
    const ptr<Label>& getLabel() const { return label; }

    void setSelectAllOnFocus(bool value) { setProperty(selectAllOnFocus, value); }
    // The focus selection ends before the last occurrence of this character (0: none).
    void setSelectionStopCharacter(wchar_t value) { setProperty(selectionStopCharacter, value); }
    void setMultiLine(bool value) { setProperty(multiLine, value); }
    void setVertical(bool value) { setProperty(vertical, value); }
    void setWrap(bool value) { setProperty(wrap, value); }
    void setMinimumLines(int value) { setProperty(minimumLines, value); }
    void setWidthInCharacters(int value) { setProperty(widthInCharacters, value); }
    void setPassThroughKeys(std::uint32_t value) { setProperty(passThroughKeys, value); }
    void setEnabled(bool value) { setProperty(enabled, value); }
    void setLabelMinimumWidth(bool value) { setProperty(labelMinimumWidth, value); }
    // −1: no limit.
    void setMaximumLength(int value) { setProperty(maximumLength, value); }
    void setSwallowKeys(bool value) { setProperty(swallowKeys, value); }

    bool isMultiLine() const { return multiLine; }
    bool isEnabled() const { return enabled; }
    int getCaret() const { return caret; }
    int getSelectionStart() const { return selectionStart; }
    int getSelectionEnd() const { return selectionEnd; }
    // Whether the caret is drawn at this moment.
    bool isCaretShown() const;

    // Replaces the selection by the text, cleaned of control characters.
    void insert(const std::wstring& text);
    // Clamps; reports whether caret or selection changed.
    bool moveCaret(int position, bool extend);
    void selectAll();

    EventSlot<EditBox&>& textChanged() { return onTextChanged; }
    EventSlot<EditBox&>& enterPressed() { return onEnterPressed; }
    EventSlot<EditBox&>& escapePressed() { return onEscapePressed; }
    EventSlot<EditBox&>& tabPressed() { return onTabPressed; }

private:
    int textLength() const { return static_cast<int>(getText().size()); }
    void restartBlink();
    void keepCaretVisible();
    void onKeyDown(KeyEvent& event);
    void onCharacter(KeyEvent& event);
    void onFocus(FocusEvent& event);
    void onPress(DragHandler&, MouseEvent& event);
    void onDrag(DragHandler&, MouseEvent& event);
    void onRelease(DragHandler&, MouseEvent& event);
    void onDoubleClick(MouseEvent& event);
    void onAttachedToUI(UIComponent&, ptr<UI> ui);
    void onDetachedFromUI(UIComponent&, ptr<UI> ui);
    void setWindowActive(bool active);
    void onScrollerResized();
    // Select-all on focus: up to the last stop character, or everything.
    void selectForFocus();
    int indexAtLocalPoint(Point point);
    int wordBoundary(int from, bool forward) const;
    int lineMove(bool down);
    int lineEnd(int line) const;
    float linePitch() const;
    void updateSizes();
    void drawContent(Canvas& canvas);

    bool selectAllOnFocus = false;
    wchar_t selectionStopCharacter = 0;
    bool multiLine = true;
    bool vertical = false;
    bool wrap = false;
    int minimumLines = 1;
    int widthInCharacters = 1;
    std::uint32_t passThroughKeys = 0;
    bool enabled = true;
    bool labelMinimumWidth = false;
    int maximumLength = -1;
    bool swallowKeys = true;
    Event<EditBox&> onTextChanged;
    Event<EditBox&> onEnterPressed;
    Event<EditBox&> onEscapePressed;
    Event<EditBox&> onTabPressed;
    int caret = 0;
    int selectionStart = 0;
    int selectionEnd = 0;
    std::uint64_t blinkClock = 0;
    std::uint64_t blinkTime = 0;
    bool focused = false;
    bool selectOnReleasePending = false;
    bool windowActive = true;
    bool shownBefore = false;
    weakPtr<Scroller> scroller;
    ptr<int> scrollerToken;
    ptr<int> windowToken;
    DragHandler dragHandler;
    ptr<Label> label;
};

} // namespace vld
