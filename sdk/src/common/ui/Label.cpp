/*
 * Shows text that may carry a light markup of bold, underline and link spans, wraps or cuts it
 * with an ellipsis, and reacts to the pointer over links. Setting text, markup or text case reruns
 * parseText, which splits the source into paragraphs at line feeds and into spans, building
 * plainText; layoutText then cuts spans into runs on lines with rectangles, which draw paints and
 * the mouse handlers hit-test. A left press and release on the same link emits linkClicked. When
 * the text is cut, resting the pointer shows a tool tip overlay on the root after a delay checked
 * each frame.
 */
#include "common/ui/Label.h"

#include "common/system/TextHelpers.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/graphics/Canvas.h"
#include "common/ui/graphics/TextMeasure.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>
#include <numbers>

namespace vld {
namespace {

// The pointer must rest this many milliseconds before the tool tip appears.
constexpr std::uint64_t toolTipDelayMs = 500;
constexpr wchar_t ellipsisText[] = L"\u2026";

// A steady clock, so the tool tip delay is not thrown off by wall-clock changes.
std::uint64_t steadyMilliseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool hits(const Rect& rect, Point p)
{
    return std::max(rect.left, p.x) < std::min(rect.right, p.x + 1)
        && std::max(rect.top, p.y) < std::min(rect.bottom, p.y + 1);
}

} // namespace

Label::Label()
    : clock(steadyMilliseconds)
{
    setPaintOutset(2);
    setCachedRendering(true);
    // A label starts out ignoring hit tests; parseText turns them on when links or tool tips need
    // pointer events.
    setHitTestable(false);
    const ptr<Label> self = sharedFromRaw(this);
    const EventPhase phase = EventPhase::targetAndBubbling;
    mouseEventSlot(MouseEventType::move, phase).then(this, &Label::onMouseMove);
    mouseEventSlot(MouseEventType::leave, phase).then(this, &Label::onMouseLeave);
    mouseEventSlot(MouseEventType::enter, phase).connect(self, [this](MouseEvent&) {
        hoverStartTime = clock();
        onHoverStart(*this);
    });
    mouseEventSlot(MouseEventType::buttonDown, phase).then(this, &Label::onMouseButton);
    mouseEventSlot(MouseEventType::buttonUp, phase).then(this, &Label::onMouseButton);
    // Frame ticks drive the tool tip delay; detaching removes any tool tip shown on the root.
    onTick.then(self, [this] { onFrame(); });
    onDetached.then(self, [this] { removeToolTip(); });
}

Label::~Label()
{
    removeToolTip();
}

void Label::setText(const std::wstring& value)
{
    setProperty(text, value);
}

// Content changes reparse, which also lays out; geometry and style changes lay out only. A change
// in both groups lays out twice.
void Label::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    if (changes.contains(&text) || changes.contains(&toolTipEnabled) || changes.contains(&markupEnabled)
        || changes.contains(styleKey<styles::TextCase>()))
        parseText();
    if (changes.contains(&textAlignment) || stylesChanged(changes) || changes.contains(propertyKeys::size)
        || changes.contains(propertyKeys::layout) || changes.contains(horizontalAlignmentKey())
        || changes.contains(maxSizeKey())) {
        layoutText();
        repaint();
    }
}

// Parsing.

void Label::parseText()
{
    // Every call rebuilds plainText and paragraphs from the start and drops a pending press, whose
    // run position would refer to the old layout.
    plainText.clear();
    plainText.reserve(text.size());
    pressedRun.reset();
    paragraphs.clear();
    std::size_t begin = 0;
    // Each paragraph ends just after its line feed, so the feed stays in its text, and a trailing
    // feed makes one more, empty, paragraph. Example: "a\nb" gives paragraphs [0, 2) and [2, 3).
    while (true) {
        const std::size_t feed = text.find(L'\n', begin);
        const std::size_t end = feed == std::wstring::npos ? text.size() : feed + 1;
        LabelParagraph paragraph;
        paragraph.start = begin;
        paragraph.plainStart = plainText.size();
        parseMarkup(paragraph, begin, end);
        paragraphs.push_back(std::move(paragraph));
        if (feed == std::wstring::npos)
            break;
        begin = end;
    }
    // Case is changed in plainText after parsing, so markup tags keep theirs; 1 upper-cases, 2
    // lower-cases, other values leave the text.
    const std::int32_t textCase = readStyle<styles::TextCase>();
    if (textCase == 1 || textCase == 2)
        for (wchar_t& c : plainText)
            c = textCase == 1 ? toUpper(c) : toLower(c);
    bool anyLink = false;
    for (const LabelParagraph& paragraph : paragraphs)
        for (const LabelSpan& span : paragraph.spans)
            anyLink = anyLink || !span.tag.empty();
    // A label never turns hit testing off again by itself.
    if (anyLink || toolTipEnabled)
        setHitTestable(true);
    layoutText();
    repaint();
}

// Markup reads [tag|visible]: the tag runs from the bracket to the first bar after it, the visible
// text to the next closing bracket, and both must end inside the paragraph, or the bracket stays
// as text and the scan moves one character on. Example: "see [c=home|here]." gives spans "see ",
// "here" with tag "c=home", and ".".
void Label::parseMarkup(LabelParagraph& paragraph, std::size_t begin, std::size_t end)
{
    const std::wstring_view source(text);
    if (!markupEnabled) {
        if (end > begin)
            addSpan(paragraph, source.substr(begin, end - begin), {});
        return;
    }
    std::size_t pending = begin;
    std::size_t scan = begin;
    while (true) {
        const std::size_t open = source.find(L'[', scan);
        if (open == std::wstring_view::npos || open >= end)
            break;
        const std::size_t bar = source.find(L'|', open + 1);
        const std::size_t close = bar < end ? source.find(L']', bar + 1) : std::wstring_view::npos;
        if (bar >= end || close == std::wstring_view::npos || close >= end) {
            // Not markup: the bracket is ordinary text.
            scan = open + 1;
            continue;
        }
        if (open > pending)
            addSpan(paragraph, source.substr(pending, open - pending), {});
        addSpan(
            paragraph, source.substr(bar + 1, close - bar - 1), std::wstring(source.substr(open + 1, bar - open - 1)));
        pending = scan = close + 1;
    }
    if (end > pending)
        addSpan(paragraph, source.substr(pending, end - pending), {});
}

// Ordinary text has an empty tag text; unknown tag texts style nothing either.
void Label::addSpan(LabelParagraph& paragraph, std::wstring_view visible, const std::wstring& tagText)
{
    LabelSpan span;
    // Only "b", "u" and "c=" followed by at least one character are recognized; a "c=" tag makes
    // the span a link whose tag is the rest. Each span takes one of these styles only.
    if (tagText == L"b")
        span.bold = true;
    else if (tagText == L"u")
        span.underline = true;
    else if (tagText.size() >= 3 && tagText.starts_with(L"c="))
        span.tag = tagText.substr(2);
    // start and length are positions in plainText, the text with the markup taken out.
    span.start = plainText.size();
    span.length = visible.size();
    plainText.append(visible);
    paragraph.length += visible.size();
    paragraph.spans.push_back(std::move(span));
}

// Layout.

bool Label::isBreakCharacter(wchar_t character) const
{
    return breakCharacters.find(character) != std::wstring::npos;
}

// Returns how many characters of the run go on the current line: as many as fit in width, moved
// back to just after the last break character at or before the first that does not fit. Example:
// "hello world" from 0 with 8 fitting searches back from 'r' to the space at 5 and returns 6. With
// no break character after runStart the fitting count stands and the word is split.
std::size_t Label::wrapCount(std::uint64_t runStart, std::uint64_t remaining, float width)
{
    const Font font = getFont();
    std::size_t n = countFittingGlyphs(font, std::wstring_view(plainText).substr(runStart, remaining), width);
    if (n < remaining && !plainText.empty()) {
        // Break after the nearest break character before the first one that does not fit.
        std::bitset<256> table;
        bool wide = false;
        for (const wchar_t c : breakCharacters) {
            if (static_cast<std::uint32_t>(c) < 256)
                table.set(static_cast<std::size_t>(c));
            else
                wide = true;
        }
        auto isBreak = [&](wchar_t c) {
            if (wide)
                return isBreakCharacter(c);
            return static_cast<std::uint32_t>(c) < 256 && table.test(static_cast<std::size_t>(c));
        };
        // The search may pass below runStart, and then no break is used.
        std::int64_t index = static_cast<std::int64_t>(std::min<std::uint64_t>(plainText.size() - 1, runStart + n));
        while (index >= 0 && !isBreak(plainText[static_cast<std::size_t>(index)]))
            --index;
        if (index > static_cast<std::int64_t>(runStart))
            n = static_cast<std::size_t>(index) - static_cast<std::size_t>(runStart) + 1;
    }
    // At least one character, but never one from beyond the span: an empty span stays empty.
    return remaining == 0 ? 0 : std::max<std::size_t>(n, 1);
}

// Lays out along the main axis, which is the height for vertical labels: x runs along it and y
// across it, and draw rotates the canvas to match. Each span is cut into runs by wrapCount when
// wrapping, or by fitting counts when cutting with an ellipsis. Runs are built from x = 0 and
// shifted by finishLine once the line's width is known. A changed rounded extent invalidates the
// parent's layout.
void Label::layoutText()
{
    const float lineHeight = readStyle<styles::TextLineHeight>();
    const float baseLine = readStyle<styles::TextBaseLine>();
    const float capLine = readStyle<styles::TextCapLine>();
    const float leading = readStyle<styles::TextLeading>();
    const Font font = getFont();
    const float ellipsisWidth = wrapMode == WrapMode::ellipsis ? measureText(font, ellipsisText) : 0;

    const Insets& pad = getPadding();
    const float nearPadding = vertical ? pad.bottom : pad.left;
    const float farPadding = vertical ? pad.top : pad.right;
    const float crossStart = vertical ? pad.left : pad.top;
    // With fill alignment the text is wrapped to the maximum size, not the current size.
    const Size extent = textAlignment == Alignment::fill ? getMaxSize() : getSize();
    const float mainLength = vertical ? extent.height : extent.width;
    const float wrapWidth = mainLength - nearPadding - farPadding;

    float y = crossStart;
    float widest = 0;
    lines.clear();
    textCut = false;

    // Example: mainLength 100, padding 10 on each side, line width 40: centred the offset is (100
    // - 20 - 40) / 2 + 10 = 30, and end alignment gives 100 - (40 + 10) = 50.
    auto finishLine = [&](LabelLine& line, float x) {
        float offset = nearPadding;
        if (textAlignment == Alignment::end)
            offset = mainLength - (x + farPadding);
        else if (textAlignment == Alignment::center)
            offset = (mainLength - nearPadding - farPadding - x) / 2 + nearPadding;
        for (LabelRun& run : line.runs) {
            run.rect.left += offset;
            run.rect.right += offset;
        }
        lines.push_back(std::move(line));
    };

    for (const LabelParagraph& paragraph : paragraphs) {
        LabelLine line;
        line.start = paragraph.plainStart;
        float x = 0;
        for (const LabelSpan& span : paragraph.spans) {
            line.spans.push_back(span);
            std::int32_t spanIndex = static_cast<std::int32_t>(line.spans.size() - 1);
            std::uint64_t consumed = 0;
            while (true) {
                LabelRun run;
                run.underline = span.underline;
                run.bold = span.bold;
                run.tag = span.tag;
                run.start = span.start + consumed;
                run.spanIndex = spanIndex;
                const std::uint64_t remaining = span.length - consumed;
                std::uint64_t n = remaining;
                const std::wstring_view rest = std::wstring_view(plainText).substr(run.start, remaining);
                if (wrapMode == WrapMode::wrap) {
                    n = wrapCount(run.start, remaining, wrapWidth - x);
                } else if (wrapMode == WrapMode::ellipsis) {
                    n = countFittingGlyphs(font, rest, wrapWidth - x);
                    if (n < remaining) {
                        // The second count leaves room for the ellipsis drawn after the cut text;
                        // x then jumps to the wrap width, so the rest of the line has no room.
                        n = countFittingGlyphs(font, rest, wrapWidth - x - ellipsisWidth);
                        run.ellipsis = true;
                    }
                }
                Rect bounds;
                const float w = measureText(font, rest.substr(0, n), &bounds);
                run.rect = Rect { x, y, x + bounds.right - bounds.left, y + lineHeight };
                textCut = textCut || run.ellipsis;
                if (run.ellipsis) {
                    run.length = n;
                    line.runs.push_back(std::move(run));
                    x = wrapWidth;
                    break;
                }
                // A run shorter than what remained breaks the line after it; y moves down here,
                // after the run's rect took the old y.
                const bool breaks = n < remaining;
                if (breaks)
                    y += lineHeight + leading;
                // A paragraph's closing line feed is counted in the line length, for text
                // positions, but not drawn.
                run.length = n > 0 && plainText[run.start + n - 1] == L'\n' ? n - 1 : n;
                line.runs.push_back(std::move(run));
                line.length += n;
                x += w;
                consumed += n;
                // A broken line counts as the full wrap width, so wrapped text reports the wrap
                // width as its width.
                widest = std::max(widest, breaks ? wrapWidth : x);
                if (!breaks)
                    break;
                // The next line starts where this one's characters end; spanIndex goes back to 0
                // because the new line's span list begins with the current span.
                const std::uint64_t nextStart = line.start + line.length;
                finishLine(line, x);
                line = LabelLine {};
                line.start = nextStart;
                line.spans.push_back(span);
                spanIndex = 0;
                x = 0;
            }
        }
        finishLine(line, x);
        widest = std::max(widest, x);
        y += lineHeight + leading;
    }
    // The last line has no leading below it.
    if (!lines.empty())
        y -= leading;
    const float newWidth = std::ceil(widest);
    const float newHeight = std::ceil(y);
    // Only a change of the rounded extent invalidates layout, so laying out again at the same size
    // does not reach the parent.
    if (newWidth != textWidth || newHeight != textHeight) {
        textWidth = newWidth;
        textHeight = newHeight;
        invalidateParentLayout();
        invalidate(propertyKeys::layout);
    }
    const float centre = (capLine + baseLine - lineHeight) / 2;
    setCenterOffset(vertical ? Point { centre, 0 } : Point { 0, centre });
    laidOut.emit(*this);
}

// textWidth and textHeight lie along and across the text, so for vertical labels they swap onto y
// and x. With fill alignment the result is the text extent with the main axis capped by the
// maximum size. Otherwise the available size is raised to at least the text extent: on the cross
// axis only when wrapping or cutting, since the main axis may then shrink, and on both axes with
// no wrapping.
Size Label::measure(Size available)
{
    const Insets& pad = getPadding();
    // Unrotated text extents mapped onto the component's axes.
    const float acrossX = vertical ? pad.right + textHeight : pad.left + pad.right + textWidth;
    const float acrossY = vertical ? pad.top + pad.bottom + textWidth : pad.bottom + textHeight;
    if (textAlignment == Alignment::fill) {
        UIComponent::measure(available);
        if (vertical)
            return { acrossX, std::min(acrossY, getMaxSize().height) };
        return { std::min(acrossX, getMaxSize().width), acrossY };
    }
    if (wrapMode != WrapMode::none) {
        if (vertical)
            available.width = std::max(available.width, acrossX);
        else
            available.height = std::max(available.height, acrossY);
    } else {
        available.width = std::max(available.width, acrossX);
        available.height = std::max(available.height, acrossY);
    }
    return UIComponent::measure(available);
}

// Drawing.

void Label::draw(Canvas& canvas)
{
    const Paint textPaint = getTextPaint();
    Font font = getFont();
    const float thickness = font.typeface ? font.typeface->underlineThickness(font.size) : 0;
    const float strokeWidth = thickness > 0 ? thickness : 1;
    const Color textColor = textPaint.color;
    const Color hoverColor = readStyle<styles::TextColorHover>();
    const Color linkStyle = readStyle<styles::TextColorLink>();
    // A link colour of 0 in the style means none is set, and links take the text colour.
    const Color linkColor = linkStyle != 0 ? linkStyle : textColor;
    const bool underlineAll = readStyle<styles::TextUnderline>();
    const std::int32_t linkUnderline = readStyle<styles::TextLinkUnderline>();
    const float baseLine = readStyle<styles::TextBaseLine>();
    const Size size = getSize();

    // Upside-down turns the canvas half a turn about the component; vertical then turns it a
    // quarter turn anchored at the bottom-left, so the main axis of the layout runs along the
    // height.
    canvas.save();
    if (upsideDown) {
        canvas.translate(size.width, size.height);
        canvas.concat(Matrix::rotation(-std::numbers::pi));
    }
    if (vertical) {
        canvas.translate(0, size.height);
        canvas.concat(Matrix::rotation(-std::numbers::pi / 2));
    }
    for (const LabelLine& line : lines) {
        for (const LabelRun& run : line.runs) {
            const bool hovered = line.spans[static_cast<std::size_t>(run.spanIndex)].hovered;
            Paint paint = textPaint;
            paint.color = run.tag.empty() ? textColor : hovered ? hoverColor : linkColor;
            // embolden is set on one font copy shared by all runs, so each run sets it explicitly.
            font.embolden = run.bold;
            const float baseY = run.rect.top + baseLine;
            canvas.drawText(
                std::wstring_view(plainText).substr(run.start, run.length), { run.rect.left, baseY }, font, paint);
            if (run.ellipsis)
                canvas.drawText(ellipsisText, { run.rect.right, baseY }, font, paint);
            const bool isLink = !run.tag.empty();
            // TextLinkUnderline 0 underlines links always, 1 only while hovered, other values
            // never; TextUnderline and "u" spans underline any run.
            if (underlineAll || run.underline || (isLink && linkUnderline == 0)
                || (isLink && linkUnderline == 1 && hovered)) {
                paint.style = Paint::Style::stroke;
                paint.strokeWidth = strokeWidth;
                // The underline sits 1.5 units below the base line.
                canvas.drawLine({ run.rect.left, baseY + 1.5f }, { run.rect.right, baseY + 1.5f }, paint);
            }
        }
    }
    canvas.restore();
}

// Pointer handling.

float Label::lineStep() const
{
    return readStyle<styles::TextLineHeight>() + readStyle<styles::TextLeading>();
}

// Returns the first link run under the point in line and run order, and fills index, which must
// not be null, with its position, start and tag, so a later call can tell whether it still names
// the same run.
const LabelRun* Label::linkRunAt(Point point, std::optional<RunIndex>* index) const
{
    for (std::size_t l = 0; l < lines.size(); ++l) {
        for (std::size_t r = 0; r < lines[l].runs.size(); ++r) {
            const LabelRun& run = lines[l].runs[r];
            if (run.tag.empty() || !hits(run.rect, point))
                continue;
            *index = RunIndex { l, r, run.start, run.tag };
            return &run;
        }
    }
    return nullptr;
}

// A stored position counts only if the run there still has the same start and tag; a relayout in
// between can make it stale.
bool Label::isCurrent(const RunIndex& index) const
{
    if (index.line >= lines.size() || index.run >= lines[index.line].runs.size())
        return false;
    const LabelRun& run = lines[index.line].runs[index.run];
    return run.start == index.start && run.tag == index.tag;
}

// Every move restarts the tool tip delay, so the tip waits for the pointer to rest. Hover flags
// live on each line's own copy of the span, so a link wrapped over two lines lights up only on the
// line under the pointer. The cursor becomes a hand only when the last run hit is a link, and
// nothing changes unless some flag flipped.
void Label::onMouseMove(MouseEvent& event)
{
    hoverStartTime = clock();
    bool changed = false;
    const LabelRun* lastHit = nullptr;
    for (LabelLine& line : lines) {
        for (const LabelRun& run : line.runs) {
            const bool hit = hits(run.rect, event.localPosition);
            LabelSpan& span = line.spans[static_cast<std::size_t>(run.spanIndex)];
            changed = changed || span.hovered != hit;
            span.hovered = hit;
            if (hit)
                lastHit = &run;
        }
    }
    if (!changed)
        return;
    setStyle<styles::MouseCursor>(lastHit && !lastHit->tag.empty() ? MouseCursor::hand : MouseCursor::arrow);
    repaint();
}

// The exchange comes first in the || so every flag is cleared even after one was found set.
void Label::onMouseLeave(MouseEvent&)
{
    bool any = false;
    for (LabelLine& line : lines)
        for (LabelSpan& span : line.spans)
            any = std::exchange(span.hovered, false) || any;
    if (any)
        repaint();
}

// Any button dismisses the tool tip. A click counts only when the left button goes down and up on
// the same link run, checked by its line and run position and, through isCurrent, that a relayout
// did not change it in between. Every release clears the press, so releasing elsewhere cancels it.
void Label::onMouseButton(MouseEvent& event)
{
    removeToolTip();
    if (event.button != MouseButton::left)
        return;
    std::optional<RunIndex> hit;
    const LabelRun* run = linkRunAt(event.localPosition, &hit);
    if (event.type == MouseEventType::buttonDown) {
        if (run) {
            pressedRun = hit;
            event.setHandled();
        }
        return;
    }
    const std::optional<RunIndex> pressed = std::exchange(pressedRun, std::nullopt);
    if (!run)
        return;
    if (pressed)
        event.setHandled();
    if (pressed && isCurrent(*pressed) && pressed->line == hit->line && pressed->run == hit->run) {
        // The tag is copied first because a handler may set new text, which rebuilds the lines
        // that hold the run.
        const std::wstring tag = run->tag;
        linkClicked.emit(*this, tag);
    }
}

// Text positions.

int Label::lineOfIndex(int index) const
{
    if (lines.empty())
        return -1;
    const auto wanted = static_cast<std::uint64_t>(static_cast<std::int64_t>(index));
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        if (wanted < lines[k + 1].start)
            return static_cast<int>(k);
    return static_cast<int>(lines.size() - 1);
}

// Sums the lengths, line feeds included, of the lines before it; lines past the end are ignored,
// so a large line number gives the total.
int Label::lineStartIndex(int line) const
{
    std::uint64_t sum = 0;
    for (int k = 0; k < line && k < static_cast<int>(lines.size()); ++k)
        sum += lines[static_cast<std::size_t>(k)].length;
    return static_cast<int>(sum);
}

int Label::lineLength(int line) const
{
    if (line < 0 || line >= static_cast<int>(lines.size()))
        return 0;
    return static_cast<int>(lines[static_cast<std::size_t>(line)].length);
}

// The index is clamped to the text; x is the width of the line's text from its start up to the
// index, and y is the line number times the line step.
Point Label::caretPosition(int index)
{
    if (lines.empty())
        return {};
    const auto clamped = static_cast<std::uint64_t>(std::clamp(index, 0, static_cast<int>(plainText.size())));
    const int line = lineOfIndex(static_cast<int>(clamped));
    const LabelLine& found = lines[static_cast<std::size_t>(line)];
    const std::uint64_t from = std::min<std::uint64_t>(found.start, clamped);
    const float x = measureText(getFont(), std::wstring_view(plainText).substr(from, clamped - from));
    return { x, static_cast<float>(line) * lineStep() };
}

// Lines are taken as evenly spaced by lineStep from y = 0. A point above the text, or a NaN y,
// which fails the test, gives 0; one below every line gives the text length.
int Label::indexAtPoint(Point point)
{
    if (!(point.y >= 0))
        return 0;
    const float step = lineStep();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const float top = static_cast<float>(k) * step;
        if (point.y < top || point.y > top + step)
            continue;
        const LabelLine& line = lines[k];
        const std::wstring_view characters = std::wstring_view(plainText).substr(line.start, line.length);
        std::size_t n = caretIndexAt(getFont(), characters, point.x);
        // The caret goes before the line's break character.
        if (n != 0 && n == line.length && k + 1 < lines.size())
            --n;
        return static_cast<int>(line.start + n);
    }
    return static_cast<int>(plainText.size());
}

// Tool tip.

void Label::onHoverStart(UIComponent& hovered)
{
    // Only cut text with tool tips enabled starts the delay; frames are then requested until the
    // pointer leaves.
    if (!textCut || !toolTipEnabled)
        return;
    hoverTarget = sharedFromRaw(&hovered);
    hoverStartTime = clock();
    requestAnimationFrame();
}

// Requests another frame each time while the pointer stays on the hover target; once another
// component or none is hovered, the tip and target are dropped and no more frames are requested.
void Label::onFrame()
{
    const ptr<UI> owner = getUI();
    const ptr<UIComponent> target = hoverTarget.lock();
    const ptr<UIComponent> hovered = owner ? owner->getHovered() : ptr<UIComponent>();
    if (target == hovered) {
        if (!toolTip && clock() - hoverStartTime > toolTipDelayMs)
            showToolTip();
        requestAnimationFrame();
    } else {
        removeToolTip();
    }
}

// Builds a full-size overlay on the root that ignores hit tests and holds a wrapped plain-text
// label 20 above the pointer; toolTip keeps the overlay so removeToolTip can take it off the root.
void Label::showToolTip()
{
    const ptr<UI> owner = getUI();
    if (!textCut || toolTip || !owner)
        return;
    const ptr<UIComponent> root = owner->getRoot();
    auto overlay = makePtr<UIComponent>();
    overlay->setMargin(0);
    overlay->setHorizontalAlignment(Alignment::fill);
    overlay->setVerticalAlignment(Alignment::fill);
    overlay->setPadding(5);
    overlay->setKeepChildrenInside(true);
    overlay->setHitTestable(false);
    overlay->setChildrenHitTestable(false);
    auto tip = makePtr<Label>();
    tip->setText(plainText);
    // Markup is off so brackets and bars left in the plain text show as they read.
    tip->setMarkupEnabled(false);
    const Point pointer = owner->getPointerPosition();
    tip->setMarginLeftTop(pointer.x, pointer.y - 20);
    tip->setBackgroundColor(0xc0000000);
    tip->setPadding(3, 5, 3, 5);
    tip->setBorderWidth(1);
    tip->setCornerRadius(3);
    // Never negative, however narrow the window.
    tip->setMaxWidth(std::max(0.0f, std::min(root->getSize().width - 20, 600.0f)));
    tip->setWrapMode(WrapMode::wrap);
    tip->setBorderColor<styles::TextColor>({});
    overlay->addChild(tip);
    toolTip = overlay;
    root->addChild(overlay);
}

// The exchange empties toolTip before removal, so a second call finds nothing to remove.
void Label::removeToolTip()
{
    if (const ptr<UIComponent> shown = std::exchange(toolTip, {}))
        shown->removeFromParent();
    hoverTarget.reset();
}

} // namespace vld
