/*
 * A single- or multi-line text field drawn over a child label, which holds the text and its line
 * layout. The caret and selection are indices into the label's text, with selectionStart never
 * above selectionEnd and the caret kept at one end. Keys, typed characters and the drag handler's
 * press, drag and release move them through moveCaret, or replace the selection through insert.
 * Blinking runs on animation frames that add up clock time. A bound scroller is kept showing the
 * caret once the label is laid out. A vertical box draws its content turned a quarter turn.
 */
#include "common/ui/EditBox.h"

#include "common/ui/AnimationClock.h"
#include "common/ui/Hotkey.h"
#include "common/ui/PropertyKey.h"
#include "common/ui/Scroller.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextClipboard.h"
#include "common/ui/UI.h"
#include "common/ui/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vld {
namespace {

// Word characters for Ctrl+Left and Ctrl+Right: ASCII letters and digits only.
bool isWordCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// Characters that typing never inserts: C0 controls, DEL and C1 controls.
bool isControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Horizontal room kept on each side of the caret when the scroller is asked to show it.
constexpr float caretMargin = 10.0f;

} // namespace

EditBox::EditBox()
    : label(makePtr<Label>())
{
    setFocusable(true);
    setStyle<styles::MouseCursor>(MouseCursor::text);
    setContentSizeMode(ContentSizeMode::clipContent);
    setPaintOutset(1);
    label->setMargin(0);
    label->setMarkupEnabled(false);
    label->setTextAlignment(Alignment::start);
    label->setHitTestable(false);
    addChild(label);
    // The blink starts counting at construction, and the first frame request starts the animate
    // loop.
    blinkClock = animationMilliseconds();
    requestAnimationFrame();

    mouseEventSlot(MouseEventType::doubleClick, EventPhase::targetAndBubbling).then(this, &EditBox::onDoubleClick);
    keyEventSlot(KeyEventType::keyDown, EventPhase::targetAndBubbling).then(this, &EditBox::onKeyDown);
    keyEventSlot(KeyEventType::character, EventPhase::targetAndBubbling).then(this, &EditBox::onCharacter);
    focusEventSlot(FocusEventType::gained, EventPhase::targetAndBubbling).then(this, &EditBox::onFocus);
    focusEventSlot(FocusEventType::lost, EventPhase::targetAndBubbling).then(this, &EditBox::onFocus);
    onAttached.then(this, &EditBox::onAttachedToUI);
    onDetached.then(this, &EditBox::onDetachedFromUI);
    dragHandler.attach(sharedFromRaw(this));
    dragHandler.onPress.then(this, &EditBox::onPress);
    dragHandler.onDrag.then(this, &EditBox::onDrag);
    dragHandler.onRelease.then(this, &EditBox::onRelease);
}

EditBox::~EditBox()
{
    // The handler is detached first, so none of its listeners on this box's slots outlives the
    // box.
    dragHandler.detach();
}

void EditBox::setText(const std::wstring& text)
{
    // Setting the same text returns early, so the caret and selection stay and onTextChanged does
    // not fire.
    if (text == getText())
        return;
    label->setText(text);
    // New text puts the caret at its end with an empty selection.
    caret = selectionStart = selectionEnd = textLength();
    onTextChanged.emit(*this);
    keepCaretVisible();
}

void EditBox::setScroller(const ptr<Scroller>& newScroller)
{
    // A fresh token ends the resize listener that was held by the previous token, so an earlier
    // scroller no longer calls back.
    scrollerToken = makePtr<int>();
    scroller = newScroller;
    if (newScroller)
        newScroller->onResized.then(scrollerToken, this, &EditBox::onScrollerResized);
    onScrollerResized();
}

void EditBox::onScrollerResized()
{
    // A resized scroller is scrolled back to its start, then the caret is brought into view again.
    if (const ptr<Scroller> bound = scroller.lock())
        bound->scrollTo(0);
    keepCaretVisible();
}

void EditBox::keepCaretVisible()
{
    // This only marks the scroller key as changed; propertiesChanged does the scrolling once the
    // label's layout is settled.
    invalidate(&scroller);
}

void EditBox::restartBlink()
{
    blinkClock = animationMilliseconds();
    blinkTime = 0;
}

bool EditBox::isCaretShown() const
{
    // Example with a half period of 500 ms: blinkTime 0 to 499 shows the caret, 500 to 999 hides
    // it, and 1000 shows it again.
    return windowActive && blinkTime % (2 * blinkHalfPeriodMs) < blinkHalfPeriodMs;
}

void EditBox::insert(const std::wstring& text)
{
    // Pasted text is held to what typing could produce: no control characters,
    // and no line breaks in a single-line box.
    std::wstring cleaned;
    for (const wchar_t c : text)
        if (!isControlCharacter(static_cast<char32_t>(c)) || (c == L'\n' && multiLine))
            cleaned.push_back(c);
    const int selected = selectionEnd - selectionStart;
    const int length = static_cast<int>(cleaned.size());
    // Only growth is refused: text already over the limit can still be shortened.
    const long long newLength = static_cast<long long>(textLength()) - selected + length;
    // Example: with a limit of 10, text 10 long and 2 selected, pasting 3 gives 11 and is refused;
    // pasting 2 gives 10 and goes through.
    if (maximumLength >= 0 && newLength > maximumLength && length > selected)
        return;
    std::wstring updated = getText();
    // The selection is replaced whether it is empty or not; an empty one makes this a plain
    // insertion at selectionStart.
    updated.replace(static_cast<std::size_t>(selectionStart), static_cast<std::size_t>(selected), cleaned);
    caret = selectionEnd = selectionStart = selectionStart + length;
    label->setText(updated);
    keepCaretVisible();
    onTextChanged.emit(*this);
}

bool EditBox::moveCaret(int position, bool extend)
{
    // Targets are clamped, so Left at 0 or Right at the end changes nothing and returns false.
    const int p = std::clamp(position, 0, textLength());
    const int oldCaret = caret;
    const int oldStart = selectionStart;
    const int oldEnd = selectionEnd;
    if (!extend) {
        selectionStart = selectionEnd = p;
    } else if (selectionStart == selectionEnd) {
        selectionStart = std::min(oldCaret, p);
        selectionEnd = std::max(oldCaret, p);
    } else {
        // Extending an existing selection keeps the end the caret is not on as the anchor.
        // Example: selection 2..6 with the caret at 6, moved to 1, becomes 1..2.
        const int other = caret == selectionStart ? selectionEnd : selectionStart;
        selectionStart = std::min(other, p);
        selectionEnd = std::max(other, p);
    }
    caret = p;
    const bool changed = caret != oldCaret || selectionStart != oldStart || selectionEnd != oldEnd;
    if (changed) {
        restartBlink();
        repaint();
        keepCaretVisible();
    }
    // onKeyDown uses this result to decide whether an unmoved Left or Right is passed on.
    return changed;
}

void EditBox::selectAll()
{
    selectionStart = 0;
    selectionEnd = caret = textLength();
    restartBlink();
    repaint();
}

void EditBox::selectForFocus()
{
    const std::wstring& text = getText();
    // A zero stop character means none. Otherwise focus selects only up to its last occurrence;
    // for example, "name.txt" with '.' gives a selection of 0..4.
    const std::size_t stop = selectionStopCharacter != 0 ? text.rfind(selectionStopCharacter) : std::wstring::npos;
    selectionStart = 0;
    selectionEnd = caret = stop == std::wstring::npos ? textLength() : static_cast<int>(stop);
    repaint();
}

int EditBox::wordBoundary(int from, bool forward) const
{
    const std::wstring& text = getText();
    const int length = textLength();
    int p = std::clamp(from, 0, length);
    const auto at = [&text](int index) { return text[static_cast<std::size_t>(index)]; };
    if (forward) {
        // Forward first skips any run of non-word characters, then the word that follows. Example:
        // "ab  cd" from 2 stops at 6.
        if (p < length && !isWordCharacter(at(p)))
            while (p < length && !isWordCharacter(at(p)))
                ++p;
        while (p < length && isWordCharacter(at(p)))
            ++p;
    } else {
        // Backward does the same on the character before p. Example: "ab  cd" from 4 stops at 0.
        if (p > 0 && !isWordCharacter(at(p - 1)))
            while (p > 0 && !isWordCharacter(at(p - 1)))
                --p;
        while (p > 0 && isWordCharacter(at(p - 1)))
            --p;
    }
    return std::clamp(p, 0, length);
}

float EditBox::linePitch() const
{
    return readStyle<styles::TextLineHeight>() + readStyle<styles::TextLeading>();
}

int EditBox::lineMove(bool down)
{
    const Point point = label->caretPosition(caret);
    // Probes a point one pitch above or below the caret, one unit below the caret line's top, and
    // lets the label pick the index there.
    return label->indexAtPoint(Point { point.x, point.y + 1 + (down ? linePitch() : -linePitch()) });
}

int EditBox::lineEnd(int line) const
{
    int end = label->lineStartIndex(line) + label->lineLength(line);
    // When the next line starts exactly at this line's end index, End stops one before it, so the
    // caret stays on this line instead of landing at the next line's start.
    if (line + 1 < label->lineCount() && end == label->lineStartIndex(line + 1))
        --end;
    // Never before the line's own start, which covers an empty line.
    return std::max(end, label->lineStartIndex(line));
}

void EditBox::onKeyDown(KeyEvent& event)
{
    if (!enabled)
        return;
    const bool shift = event.hasModifiers(Modifiers::shift);
    const bool ctrl = event.hasModifiers(Modifiers::ctrl);
    // A set pass bit hands that key on unhandled, returning before any hotkey check.
    const auto passes = [this](std::uint32_t bit) { return (passThroughKeys & bit) != 0; };
    bool unmovedSideways = false;
    switch (event.keyCode) {
    case KeyCode::backspace:
        // With no selection, Backspace selects the character before the caret, and inserting an
        // empty string then removes the selection.
        if (selectionStart == selectionEnd && caret > 0)
            selectionStart = caret - 1;
        insert(L"");
        restartBlink();
        repaint();
        break;
    case KeyCode::del:
        if (selectionStart == selectionEnd && caret < textLength())
            selectionEnd = caret + 1;
        insert(L"");
        restartBlink();
        repaint();
        break;
    case KeyCode::enter:
        if (passes(passEnter))
            return;
        if (multiLine) {
            insert(L"\n");
            repaint();
        } else {
            // A single-line box reports Enter instead of inserting a line break.
            onEnterPressed.emit(*this);
        }
        restartBlink();
        break;
    case KeyCode::tab:
        if (passes(passTab))
            return;
        onTabPressed.emit(*this);
        break;
    case KeyCode::escape:
        if (passes(passEscape))
            return;
        onEscapePressed.emit(*this);
        break;
    case KeyCode::left:
    case KeyCode::right: {
        if (passes(passLeftRight))
            return;
        const bool right = event.keyCode == KeyCode::right;
        bool moved;
        if (ctrl)
            moved = moveCaret(wordBoundary(caret, right), shift);
        else if (shift)
            moved = moveCaret(caret + (right ? 1 : -1), true);
        else if (selectionStart != selectionEnd)
            moved = moveCaret(right ? selectionEnd : selectionStart, false);
        else
            moved = moveCaret(caret + (right ? 1 : -1), false);
        // Records a Left or Right that moved nothing, such as Left at the start, so the key can go
        // unhandled to others.
        unmovedSideways = !moved;
        break;
    }
    case KeyCode::up:
    case KeyCode::down:
        if (passes(passUpDown))
            return;
        moveCaret(lineMove(event.keyCode == KeyCode::down), shift);
        break;
    case KeyCode::home:
        moveCaret(label->lineStartIndex(label->lineOfIndex(caret)), shift);
        break;
    case KeyCode::end:
        moveCaret(lineEnd(label->lineOfIndex(caret)), shift);
        break;
    default:
        break;
    }
    // Hotkeys are checked after the switch for every key that did not return, including keys the
    // switch already acted on.
    if (hotkeyPaste.matches(event)) {
        insert(textClipboard().getText());
        restartBlink();
        repaint();
    } else if (hotkeyCopy.matches(event)) {
        if (selectionStart != selectionEnd)
            textClipboard().setText(getText().substr(
                static_cast<std::size_t>(selectionStart), static_cast<std::size_t>(selectionEnd - selectionStart)));
    } else if (hotkeyCut.matches(event)) {
        // Cut deletes the text only when setText reports that the clipboard took it.
        if (selectionStart != selectionEnd
            && textClipboard().setText(getText().substr(
                static_cast<std::size_t>(selectionStart), static_cast<std::size_t>(selectionEnd - selectionStart)))) {
            insert(L"");
            restartBlink();
            repaint();
        }
    } else if (hotkeySelectAll.matches(event)) {
        selectAll();
    }
    // The event stays unhandled only for a sideways key that moved nothing, and then only if
    // swallowKeys is off. Every other key, known or not, is marked handled.
    if (!unmovedSideways || swallowKeys)
        event.setHandled();
}

void EditBox::onCharacter(KeyEvent& event)
{
    if (!enabled)
        return;
    // Every character event is taken while enabled, even a control character that is then dropped.
    event.setHandled();
    if (isControlCharacter(event.character))
        return;
    // One wchar_t per character; with this platform's UTF-32 wide text, the narrowing from
    // char32_t keeps the code point whole.
    insert(std::wstring(1, static_cast<wchar_t>(event.character)));
    restartBlink();
}

void EditBox::onFocus(FocusEvent& event)
{
    // Focus events bubbling up from a child are ignored.
    if (event.target.get() != this)
        return;
    focused = event.type == FocusEventType::gained;
    requestAnimationFrame();
    restartBlink();
    repaint();
    // Selecting on focus waits while a press is running; onRelease applies it if no drag followed.
    if (selectAllOnFocus && !dragHandler.isPressed())
        selectForFocus();
}

int EditBox::indexAtLocalPoint(Point point)
{
    const Size labelSize = label->getSize();
    const Point inLabel = point - label->getPosition();
    // Points outside the label are clamped to its edges, so a drag beyond the box still maps to an
    // index at the nearest edge.
    const Point clamped { std::clamp(inLabel.x, 0.0f, labelSize.width), std::clamp(inLabel.y, 0.0f, labelSize.height) };
    // The label reports positions in unrotated text coordinates.
    const Point text = vertical ? Point { labelSize.height - clamped.y, clamped.x } : clamped;
    // Padding is subtracted last, in the unrotated coordinates the label expects.
    return label->indexAtPoint(Point { text.x - label->getPadding().left, text.y - label->getPadding().top });
}

void EditBox::onPress(DragHandler&, MouseEvent& event)
{
    const bool wasFocused = focused;
    moveCaret(indexAtLocalPoint(windowToLocal(event.position)), event.hasModifiers(Modifiers::shift));
    // A press that brings focus remembers this, so the release can select as focus by Tab would.
    selectOnReleasePending = !wasFocused;
    repaint();
}

void EditBox::onDrag(DragHandler&, MouseEvent& event)
{
    const int index = indexAtLocalPoint(windowToLocal(event.position));
    // Only a move that changes the index counts as a drag here, so jitter within one character
    // keeps the pending select.
    if (index != caret) {
        moveCaret(index, true);
        selectOnReleasePending = false;
    }
}

void EditBox::onRelease(DragHandler&, MouseEvent&)
{
    // The same selection as focus by Tab: the click focused the box and no drag followed.
    if (selectAllOnFocus && selectOnReleasePending) {
        selectForFocus();
        restartBlink();
    }
    selectOnReleasePending = false;
}

void EditBox::onDoubleClick(MouseEvent& event)
{
    if (event.button != MouseButton::left)
        return;
    selectAll();
    selectOnReleasePending = false;
    event.setHandled();
}

void EditBox::onAttachedToUI(UIComponent&, ptr<UI> ui)
{
    // A new token for each attachment; resetting it on detach ends both window listeners.
    windowToken = makePtr<int>();
    ui->windowFocusIn.connect(windowToken, [this](UI&) { setWindowActive(true); });
    ui->windowFocusOut.connect(windowToken, [this](UI&) { setWindowActive(false); });
}

void EditBox::onDetachedFromUI(UIComponent&, ptr<UI>)
{
    windowToken.reset();
}

void EditBox::setWindowActive(bool active)
{
    windowActive = active;
    // Only an active window restarts the blink and the animation; an inactive one just repaints
    // without the caret.
    if (active) {
        restartBlink();
        requestAnimationFrame();
    }
    repaint();
}

void EditBox::animate()
{
    UIComponent::animate();
    const std::uint64_t now = animationMilliseconds();
    // Elapsed time since the last frame is added up. Example: a clock reading 1000 and then 1016
    // adds 16 ms.
    blinkTime += now - blinkClock;
    blinkClock = now;
    const bool shown = isCaretShown();
    const ptr<UI> ui = getUI();
    // Frames keep coming only while this box has focus in an active window. Otherwise the loop
    // stops until focus or window activation requests a frame again.
    if (ui && ui->getFocus().get() == this) {
        if (windowActive)
            requestAnimationFrame();
    } else if (focused || selectionStart != selectionEnd || caret != textLength()) {
        focused = false;
        caret = selectionStart = selectionEnd = textLength();
        repaint();
    }
    // Repaints only when the blink phase flips, not on every frame.
    if (shown != shownBefore)
        repaint();
    shownBefore = shown;
}

void EditBox::updateSizes()
{
    const float pitch = linePitch();
    const int lines = std::max(label->lineCount(), minimumLines);
    float textExtent = pitch * static_cast<float>(lines);
    // The last line's leading is not counted. Example: pitch 20 with leading 4 and two lines gives
    // 40 − 4 = 36 before rounding up.
    if (label->lineCount() > 0)
        textExtent -= readStyle<styles::TextLeading>();
    float widthExtent = measureText(getFont(), L"M") * static_cast<float>(widthInCharacters);
    if (labelMinimumWidth)
        widthExtent = std::max(widthExtent, label->getMinSize().width);
    const float across = std::ceil(widthExtent);
    const float along = std::ceil(textExtent);
    // A vertical box swaps the axes, so its text lines run along its height.
    if (vertical)
        setMinSize(along, across);
    else
        setMinSize(across, along);
    setCenterOffset(label->getCenterOffset());
}

void EditBox::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    // Disabling turns off hit testing and focus, and draws through the disabled color matrix as a
    // layer filter.
    if (changes.contains(&enabled) || changes.contains(styleKey<styles::DisabledColorMatrix>())) {
        setHitTestable(enabled);
        setFocusable(enabled);
        if (enabled) {
            clearLayerPaint();
        } else {
            Paint layer;
            layer.colorFilter = readStyle<styles::DisabledColorMatrix>();
            setLayerPaint(layer);
        }
    }
    if (changes.contains(&labelMinimumWidth) || changes.contains(&widthInCharacters) || changes.contains(&minimumLines)
        || changes.contains(&vertical) || changes.contains(propertyKeys::size))
        updateSizes();
    if (changes.contains(&multiLine) || changes.contains(&wrap))
        label->setWrapMode(multiLine && wrap ? WrapMode::wrap : WrapMode::none);
    if (changes.contains(&vertical))
        label->setVertical(vertical);
    // The rest runs only when keepCaretVisible marked the scroller key.
    if (!changes.contains(&scroller))
        return;
    if (changes.contains(propertyKeys::layout) || changes.contains(propertyKeys::bounds) || label->needsUpdate()) {
        // The caret's place is known only once the label is laid out.
        keepCaretVisible();
        return;
    }
    const ptr<Scroller> bound = scroller.lock();
    if (!bound)
        return;
    const Point point = label->caretPosition(caret);
    // The caret position goes from label space through window coordinates into the space of the
    // scroller's content.
    const Point inContent = bound->getContent()->windowToLocal(label->localToWindow(point));
    // A rectangle reaching caretMargin to each side of the caret and one pitch tall is made
    // visible.
    bound->ensureRectVisible(Rect { inContent.x - caretMargin, inContent.y, inContent.x + caretMargin,
                                 inContent.y + readStyle<styles::TextLineHeight>() + readStyle<styles::TextLeading>() },
        false);
}

void EditBox::draw(Canvas& canvas)
{
    UIComponent::draw(canvas);
    canvas.save();
    if (vertical) {
        // Translating down by the height and turning a quarter turn counterclockwise maps text
        // point (tx, ty) to local (ty, height − tx), the inverse of indexAtLocalPoint's mapping.
        canvas.translate(0, getSize().height);
        canvas.concat(Matrix::rotation(-std::numbers::pi / 2));
    }
    drawContent(canvas);
    canvas.restore();
}

void EditBox::drawContent(Canvas& canvas)
{
    const Paint textPaint = getTextPaint();
    const Font font = getFont();
    const float lineHeight = readStyle<styles::TextLineHeight>();
    const float pitch = linePitch();
    const std::wstring& text = getText();
    const float left = getPadding().left;
    Color selectionColor = readStyle<styles::SelectionBackgroundColor>();
    // Without a styled color, the selection uses the text color at alpha 48 of 255.
    if (selectionColor == 0)
        selectionColor = (textPaint.color & 0x00ffffff) | (48u << 24);
    const bool caretVisible = focused && windowActive && isCaretShown();
    float y = getPadding().top;
    const int count = label->lineCount();
    const auto widthOf = [&](int from, int to) {
        return measureText(font,
            std::wstring_view(text).substr(
                static_cast<std::size_t>(from), static_cast<std::size_t>(std::max(to - from, 0))));
    };
    for (int line = 0; line < count; ++line, y += pitch) {
        const int start = label->lineStartIndex(line);
        const int end = start + label->lineLength(line);
        // The selection's overlap with this line; lines outside it give from ≥ to and draw
        // nothing.
        const int from = std::max(selectionStart, start);
        const int to = std::min(selectionEnd, end);
        if (from < to) {
            Paint fill = Paint::fill(selectionColor);
            // Highlight edges are text widths measured from the line's start index, offset by the
            // left padding.
            canvas.drawRect(Rect { left + widthOf(start, from), y, left + widthOf(start, to), y + lineHeight }, fill);
        }
        const bool last = line + 1 == count;
        // A caret at a line's end index is drawn there only on the last line, so an index shared
        // with the next line's start shows once.
        if (caretVisible && caret >= start && (caret < end || (last && caret == end))) {
            // The half-pixel offset with antialiasing off keeps the one-pixel line on a single
            // pixel column.
            const float x = left + widthOf(start, caret) + 0.5f;
            Paint stroke = Paint::stroke(textPaint.color, 1);
            stroke.antialias = false;
            canvas.drawLine(Point { x, y }, Point { x, y + lineHeight }, stroke);
        }
    }
}

} // namespace vld
