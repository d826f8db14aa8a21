#pragma once
// The toolkit's text component. It splits its text into paragraphs at line
// feeds, reads a small inline markup ("[b|bold]", "[u|underlined]",
// "[c=tag|link]"), lays the visible text out in lines (no wrapping, word
// wrapping, or one line cut with "…"), draws it with the text styles, reports
// clicks on links and can show a cut text whole in a tool tip.
//
// Text positions (caret, line starts) count code points of the visible text.

#include "common/ui/UIComponent.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vld {

enum class WrapMode : std::int32_t { none = 0, wrap = 1, ellipsis = 2 };

struct LabelSpan {
    bool underline = false;
    bool bold = false;
    // Not empty for a link.
    std::wstring tag;
    // The characters in the visible text.
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    Rect rect;
    std::int32_t spanIndex = 0;
    bool hovered = false;
    bool ellipsis = false;
};

// One span's part on one line; rect in unrotated label coordinates, spanIndex
// the index of the span's copy in its line's spans.
struct LabelRun : LabelSpan { };

struct LabelParagraph {
    // The paragraph's first index in the source text.
    std::uint64_t start = 0;
    // Its first index in the visible text.
    std::uint64_t plainStart = 0;
    std::uint64_t length = 0;
    std::vector<LabelSpan> spans;
};

struct LabelLine {
    // The line's first index in the visible text.
    std::uint64_t start = 0;
    // Its characters, a final line feed included.
    std::uint64_t length = 0;
    std::vector<LabelSpan> spans;
    std::vector<LabelRun> runs;
};

class Label : public UIComponent {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<std::uint64_t()>;

    Label();
    ~Label() override;

    void draw(Canvas& canvas) override;
    Size measure(Size available) override;
    void propertiesChanged(const ChangeSet& changes) override;

    void setText(const std::wstring& value);
    const std::wstring& getText() const { return text; }
    void setBreakCharacters(const std::wstring& value) { setProperty(breakCharacters, value); }
    // Fill (the default) sets lines at the start, wraps at the maximum width and follows the text's width.
    void setTextAlignment(Alignment value) { setProperty(textAlignment, value); }
    void setWrapMode(WrapMode value) { setProperty(wrapMode, value); }
    void setMarkupEnabled(bool value) { setProperty(markupEnabled, value); }
    // Bottom to top.
    void setVertical(bool value) { setProperty(vertical, value); }
    void setUpsideDown(bool value) { setProperty(upsideDown, value); }
    void setToolTipEnabled(bool value) { setProperty(toolTipEnabled, value); }
    void setClock(Clock value) { clock = std::move(value); }

    // The label and the link's tag.
    Event<Label&, const std::wstring&> linkClicked;
    Event<Label&> laidOut;

    const std::wstring& getPlainText() const { return plainText; }
    const std::vector<LabelParagraph>& getParagraphs() const { return paragraphs; }
    const std::vector<LabelLine>& getLines() const { return lines; }
    bool isTextCut() const { return textCut; }
    float getTextWidth() const { return textWidth; }
    float getTextHeight() const { return textHeight; }
    const ptr<UIComponent>& getToolTip() const { return toolTip; }

    // Text positions, in unrotated text coordinates without padding.
    int lineCount() const { return static_cast<int>(lines.size()); }
    int lineOfIndex(int index) const;
    int lineStartIndex(int line) const;
    int lineLength(int line) const;
    Point caretPosition(int index);
    int indexAtPoint(Point point);

    // Starts the tool-tip wait for the hovered component (the label or the button that owns it).
    void onHoverStart(UIComponent& hovered);
    void showToolTip();
    void removeToolTip();

private:
    struct RunIndex {
        std::size_t line;
        std::size_t run;
        std::uint64_t start;
        std::wstring tag;
    };

    void parseText();
    void parseMarkup(LabelParagraph& paragraph, std::size_t begin, std::size_t end);
    void addSpan(LabelParagraph& paragraph, std::wstring_view visible, const std::wstring& tagText);
    void layoutText();
    std::size_t wrapCount(std::uint64_t runStart, std::uint64_t remaining, float width);
    bool isBreakCharacter(wchar_t character) const;
    const LabelRun* linkRunAt(Point point, std::optional<RunIndex>* index) const;
    bool isCurrent(const RunIndex& index) const;
    void onMouseMove(MouseEvent& event);
    void onMouseLeave(MouseEvent& event);
    void onMouseButton(MouseEvent& event);
    void onFrame();
    float lineStep() const;

    std::wstring text;
    std::wstring breakCharacters = L" ";
    Alignment textAlignment = Alignment::fill;
    WrapMode wrapMode = WrapMode::none;
    bool markupEnabled = true;
    bool vertical = false;
    bool upsideDown = false;
    bool toolTipEnabled = false;
    std::vector<LabelParagraph> paragraphs;
    std::vector<LabelLine> lines;
    // Kept by position and checked against the current lines, which a layout may have replaced.
    std::optional<RunIndex> pressedRun;
    std::wstring plainText;
    std::uint64_t hoverStartTime = 0;
    ptr<UIComponent> toolTip;
    bool textCut = false;
    weakPtr<UIComponent> hoverTarget;
    float textWidth = 0;
    float textHeight = 0;
    Clock clock;
};

} // namespace vld
