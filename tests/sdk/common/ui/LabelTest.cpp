/*
 * Checks Label end to end: markup parsing into spans, splitting into paragraphs and lines,
 * wrapping and ellipsis, caret and index lookup, link clicks, tooltips, and rendering against
 * reference images. LabelFixture puts a standard-styled label under a UiTestTree root. Its show
 * sets the text and runs ui->update, so every check of lines or spans reads a finished layout.
 * Widths in the parameterised suites are given in multiples of the letter "n", measured from the
 * label's own font, so the cases do not depend on font metrics. PointerFixture adds an offscreen
 * window and records each linkClicked tag in order.
 */
#include "GoldenImage.h"
#include "UiTestTree.h"

#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/TextStyles.h"
#include "common/ui/graphics/TextMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vld {
namespace {

using test::UiTestTree;

struct LabelFixture {
    LabelFixture()
    {
        label->setStyles(standardTextStyle());
        tree.root->addChild(label);
    }
    // Lines, paragraphs and spans are read only after ui->update, so setting the text alone is not
    // enough for the checks below.
    void show(const std::wstring& text)
    {
        label->setText(text);
        tree.ui->update();
    }
    // Measures with the label's current font, so it reflects the standard style the constructor
    // set.
    float width(std::wstring_view text) { return measureText(label->getFont(), text); }

    UiTestTree tree;
    // Declared after tree, so both members exist before the constructor body adds the label to
    // tree.root.
    ptr<Label> label = makePtr<Label>();
};

// One expected span: visible is the part of the plain text it covers, and tag is compared with the
// span's tag, with L"" used for spans without a link.
struct SpanExpectation {
    const wchar_t* visible;
    bool bold;
    bool underline;
    const wchar_t* tag;
};

// name becomes the test-name suffix through the lambda at the end of the suite instantiation.
struct MarkupCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* plain;
    std::vector<SpanExpectation> spans;
};

class MarkupTest : public testing::TestWithParam<MarkupCase> { };

TEST_P(MarkupTest, spansAndVisibleText)
{
    LabelFixture f;
    f.show(GetParam().text);
    EXPECT_EQ(f.label->getPlainText(), GetParam().plain);
    ASSERT_EQ(f.label->getParagraphs().size(), 1u);
    const std::vector<LabelSpan>& spans = f.label->getParagraphs()[0].spans;
    ASSERT_EQ(spans.size(), GetParam().spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const SpanExpectation& expected = GetParam().spans[i];
        // Span start and length index the plain text with markup removed, not the source text, so
        // the substring comes from getPlainText.
        EXPECT_EQ(f.label->getPlainText().substr(spans[i].start, spans[i].length), expected.visible) << i;
        EXPECT_EQ(spans[i].bold, expected.bold) << i;
        EXPECT_EQ(spans[i].underline, expected.underline) << i;
        EXPECT_EQ(spans[i].tag, expected.tag) << i;
    }
}

// Only "b", "u" and "c=" followed by a non-empty tag give a span its style. Other bracketed
// prefixes with a bar (c=, bu, empty, B) are still removed but give no style. Text without a bar
// or without a closing bracket stays literal. Spans do not nest: in "[b|x[u|y]z]" the first ']'
// ends the bold span "x[u|y", and "z]" follows as plain text. An empty span is still kept.
INSTANTIATE_TEST_SUITE_P(Cases, MarkupTest,
    testing::Values(
        MarkupCase { "link", L"Read the [c=url|terms].", L"Read the terms.",
            { { L"Read the ", false, false, L"" }, { L"terms", false, false, L"url" }, { L".", false, false, L"" } } },
        MarkupCase {
            "boldAndUnderline", L"[b|B][u|U]", L"BU", { { L"B", true, false, L"" }, { L"U", false, true, L"" } } },
        MarkupCase { "bareLinkTag", L"[c=|x]", L"x", { { L"x", false, false, L"" } } },
        MarkupCase { "twoLetters", L"[bu|x]", L"x", { { L"x", false, false, L"" } } },
        MarkupCase { "emptyTag", L"[|x]", L"x", { { L"x", false, false, L"" } } },
        MarkupCase { "noBar", L"a [word] b", L"a [word] b", { { L"a [word] b", false, false, L"" } } },
        MarkupCase { "noClose", L"a [b|c", L"a [b|c", { { L"a [b|c", false, false, L"" } } },
        MarkupCase {
            "noNesting", L"[b|x[u|y]z]", L"x[u|yz]", { { L"x[u|y", true, false, L"" }, { L"z]", false, false, L"" } } },
        MarkupCase { "emptySpan", L"a[b|]", L"a", { { L"a", false, false, L"" }, { L"", true, false, L"" } } },
        MarkupCase { "caseSensitive", L"[B|x]", L"x", { { L"x", false, false, L"" } } }),
    [](const testing::TestParamInfo<MarkupCase>& info) { return info.param.name; });

// "one\ntwo\n" gives three paragraphs and three lines, the last one empty. The first line's length
// of 4 counts the line feed, while its run of 3 stops before it.
TEST(LabelTest, paragraphsSplitAfterLineFeeds)
{
    LabelFixture f;
    f.show(L"one\ntwo\n");
    ASSERT_EQ(f.label->getParagraphs().size(), 3u);
    ASSERT_EQ(f.label->getLines().size(), 3u);
    const LabelLine& first = f.label->getLines()[0];
    EXPECT_EQ(first.length, 4u);
    EXPECT_EQ(first.runs[0].length, 3u);
    EXPECT_EQ(f.label->getLines()[2].length, 0u);
    // Empty text still keeps one line, so the text height is one line of 15 under the standard
    // style.
    f.show(L"");
    EXPECT_EQ(f.label->getLines().size(), 1u);
    EXPECT_EQ(f.label->getTextHeight(), 15);
}

// With room for five n plus half a unit, the count is 4, one less than what fits. With room for
// one n it is 0. With ample room all 6 are counted, so the "one less" applies only when the text
// does not fully fit.
TEST(LabelTest, fittingCountIsOneLessThanTheGlyphsThatFit)
{
    LabelFixture f;
    const Font font = f.label->getFont();
    const float five = measureText(font, L"nnnnn");
    EXPECT_EQ(countFittingGlyphs(font, L"nnnnnn", five + 0.5f), 4u);
    EXPECT_EQ(countFittingGlyphs(font, L"nnnnnn", measureText(font, L"n") + 0.5f), 0u);
    EXPECT_EQ(countFittingGlyphs(font, L"nnnnnn", 1000), 6u);
}

// Each entry of lines is one laid-out line with "…" appended where a run carries the ellipsis, and
// cut is the expected isTextCut.
struct WrapCase {
    const char* name;
    WrapMode mode;
    const wchar_t* text;
    // The wrap width, in widths of the letter "n".
    float widthInN;
    std::vector<std::wstring> lines;
    bool cut;
};

class WrapTest : public testing::TestWithParam<WrapCase> { };

TEST_P(WrapTest, linesAndCut)
{
    LabelFixture f;
    const float n = f.width(L"n");
    f.label->setWrapMode(GetParam().mode);
    // Rounds the width down to a whole pixel and adds half a unit. For example, if n measured 7,
    // widthInN 5 would give 35.5.
    f.label->setMaxWidth(std::floor(GetParam().widthInN * n) + 0.5f);
    f.show(GetParam().text);
    const auto& lines = f.label->getLines();
    ASSERT_EQ(lines.size(), GetParam().lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::wstring shown;
        for (const LabelRun& run : lines[i].runs)
            shown += f.label->getPlainText().substr(run.start, run.length) + (run.ellipsis ? L"…" : L"");
        EXPECT_EQ(shown, GetParam().lines[i]) << i;
    }
    EXPECT_EQ(f.label->isTextCut(), GetParam().cut);
}

// breaksAfterSpace keeps the space at the end of the first line. longWordBreaksInside splits 8 n
// at width 4 into 3, 3, 2, matching the one-less fitting count. oneCharacterPerLine still puts one
// glyph on each line when none fits. ellipsisInEarlierRun puts the "…" on the text run, not on the
// trailing empty span. ellipsisPerParagraph cuts each paragraph on its own.
INSTANTIATE_TEST_SUITE_P(Cases, WrapTest,
    testing::Values(WrapCase { "fits", WrapMode::wrap, L"nn nn", 20, { L"nn nn" }, false },
        WrapCase { "breaksAfterSpace", WrapMode::wrap, L"nnn nnn", 5, { L"nnn ", L"nnn" }, false },
        WrapCase { "longWordBreaksInside", WrapMode::wrap, L"nnnnnnnn", 4, { L"nnn", L"nnn", L"nn" }, false },
        WrapCase { "oneCharacterPerLine", WrapMode::wrap, L"nnn", 0.2f, { L"n", L"n", L"n" }, false },
        WrapCase { "emptySpanStaysEmpty", WrapMode::wrap, L"nn[b|]n", 1.2f, { L"n", L"nn" }, false },
        WrapCase { "ellipsisFits", WrapMode::ellipsis, L"nnn", 10, { L"nnn" }, false },
        WrapCase { "ellipsisCuts", WrapMode::ellipsis, L"nnnnnnnnnn", 6, { L"nnn…" }, true },
        WrapCase { "ellipsisInEarlierRun", WrapMode::ellipsis, L"nnnnnnnnnn[b|]", 6, { L"nnn…" }, true },
        WrapCase { "ellipsisPerParagraph", WrapMode::ellipsis, L"nnnnnnnnnn\nn", 6, { L"nnn…", L"n" }, true }),
    [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

// Once a line wraps, the text width reports the wrap width, 40.5 shown as 41, rather than the
// widest line.
TEST(LabelTest, wrappedLineMakesTextWidthTheWrapWidth)
{
    LabelFixture f;
    f.label->setWrapMode(WrapMode::wrap);
    f.label->setMaxWidth(40.5f);
    f.show(L"nnnn nnnn nnnn nnnn");
    EXPECT_EQ(f.label->getTextWidth(), 41);
}

// The standard-styled label has a centre offset of 0.5, while the label without setStyles has 0.
TEST(LabelTest, centerOffsetFromCapAndBaseLine)
{
    LabelFixture f;
    f.show(L"x");
    EXPECT_EQ(f.label->getCenterOffset().y, 0.5f);
    auto plain = makePtr<Label>();
    f.tree.root->addChild(plain);
    plain->setText(L"x");
    f.tree.ui->update();
    EXPECT_EQ(plain->getCenterOffset().y, 0);
    // A label becomes hit-testable once its text has a link, and stays so after the link is
    // removed.
    EXPECT_FALSE(plain->isHitTestable());
    plain->setText(L"[c=a|x]");
    f.tree.ui->update();
    EXPECT_TRUE(plain->isHitTestable());
    plain->setText(L"x");
    f.tree.ui->update();
    EXPECT_TRUE(plain->isHitTestable());
}

struct IndexCase {
    const char* name;
    // x in widths of "n", the glyphs of the text; y in lines.
    float xInN;
    float yInLines;
    int index;
};

class IndexAtPointTest : public testing::TestWithParam<IndexCase> { };

TEST_P(IndexAtPointTest, caretLandsAtTheNearestGlyphEdge)
{
    LabelFixture f;
    f.label->setMarkupEnabled(false);
    f.show(L"nnn\nnn");
    const float n = f.width(L"n");
    // y is scaled by 15, the line height under the standard style.
    EXPECT_EQ(f.label->indexAtPoint({ GetParam().xInN * n, GetParam().yInLines * 15 }), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexAtPointTest,
    testing::Values(IndexCase { "above", 1, -0.1f, 0 }, IndexCase { "start", 0, 0.5f, 0 },
        IndexCase { "insideThirdNearItsStart", 2.3f, 0.5f, 2 }, IndexCase { "insideThirdNearItsEnd", 2.7f, 0.5f, 3 },
        IndexCase { "pastLineEndStopsBeforeFeed", 9, 0.5f, 3 }, IndexCase { "secondLine", 1.2f, 1.5f, 5 },
        IndexCase { "lastLineEnd", 9, 1.5f, 6 }, IndexCase { "below", 0, 5, 6 }),
    [](const testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

TEST(LabelTest, textPositions)
{
    LabelFixture f;
    f.label->setMarkupEnabled(false);
    f.show(L"ab\ncd\nef");
    EXPECT_EQ(f.label->lineCount(), 3);
    EXPECT_EQ(f.label->lineOfIndex(0), 0);
    EXPECT_EQ(f.label->lineOfIndex(3), 1);
    EXPECT_EQ(f.label->lineOfIndex(-1), 2);
    EXPECT_EQ(f.label->lineStartIndex(2), 6);
    EXPECT_EQ(f.label->lineStartIndex(0), 0);
    EXPECT_EQ(f.label->lineLength(1), 3);
    EXPECT_EQ(f.label->lineLength(7), 0);
    EXPECT_EQ(f.label->caretPosition(4), (Point { f.width(L"c"), 15 }));
    EXPECT_EQ(f.label->caretPosition(99).y, 30);
}

struct PointerFixture : LabelFixture {
    PointerFixture()
    {
        // The window lets mouse calls on the tree reach the label. The link handler is connected
        // against token, which lives as long as the fixture.
        window = OffscreenWindow::create(tree.ui, Size { 300, 100 });
        label->linkClicked.connect(token, [this](Label&, const std::wstring& tag) { clicks.push_back(tag); });
    }
    // Window coordinates of the middle of the given run.
    Point middleOf(std::size_t line, std::size_t run)
    {
        // Run rects are label-local, so the centre is converted to window coordinates for the
        // mouse calls.
        const Rect rect = label->getLines()[line].runs[run].rect;
        return label->localToWindow({ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
    }
    void press(Point at)
    {
        // Moves before pressing so the button goes down over the intended point.
        tree.ui->mouseMove(at.x, at.y);
        tree.ui->mouseDown(MouseButton::left);
    }
    void release(Point at)
    {
        tree.ui->mouseMove(at.x, at.y);
        tree.ui->mouseUp(MouseButton::left);
    }

    ptr<OffscreenWindow> window;
    ptr<int> token = makePtr<int>();
    std::vector<std::wstring> clicks;
};

TEST(LabelPointerTest, linkFiresOnlyWhenPressAndReleaseHitTheSameRun)
{
    PointerFixture f;
    f.label->setWrapMode(WrapMode::wrap);
    f.label->setMaxWidth(f.width(L"see nnnn") + 0.5f);
    f.show(L"see [c=url|nnnn nnnn] end");
    ASSERT_GE(f.label->getLines().size(), 2u);
    f.press(f.middleOf(0, 1));
    f.release(f.middleOf(0, 1));
    EXPECT_EQ(f.clicks, std::vector<std::wstring> { L"url" });

    // Press and release land on two runs of the same link, and no second click fires.
    f.press(f.middleOf(0, 1));
    f.release(f.middleOf(1, 0));
    EXPECT_EQ(f.clicks.size(), 1u);

    // Hovering one part of the link marks only that line's copy of the span.
    f.tree.ui->mouseMove(f.middleOf(1, 0).x, f.middleOf(1, 0).y);
    EXPECT_FALSE(f.label->getLines()[0].spans[1].hovered);
    EXPECT_TRUE(f.label->getLines()[1].spans[0].hovered);
    EXPECT_EQ(f.label->readStyle<styles::MouseCursor>(), MouseCursor::hand);
}

TEST(LabelPointerTest, relayoutBetweenPressAndReleaseNeverClicksAStaleRun)
{
    PointerFixture f;
    f.show(L"[c=first|nnnn] [c=second|nnnn]");
    const Point first = f.middleOf(0, 0);
    // The press lands on the first link's run in the single-line layout.
    f.press(first);
    // A re-layout replaces the lines: the first link now lies where the press was, the run list is new.
    f.label->setWrapMode(WrapMode::wrap);
    f.label->setMaxWidth(f.width(L"nnnn ") + 0.5f);
    f.tree.ui->update();
    f.release(f.middleOf(1, 0));
    EXPECT_TRUE(f.clicks.empty());
    f.press(f.middleOf(1, 0));
    f.release(f.middleOf(1, 0));
    EXPECT_EQ(f.clicks, std::vector<std::wstring> { L"second" });
}

TEST(LabelPointerTest, toolTipShowsTheCutTextAfterTheWaitAndNeverGetsANegativeWidth)
{
    PointerFixture f;
    std::uint64_t now = 1000;
    // The label reads time from now, so the wait is stepped by hand instead of by the real clock.
    f.label->setClock([&now] { return now; });
    f.label->setToolTipEnabled(true);
    f.label->setWrapMode(WrapMode::ellipsis);
    f.label->setMaxWidth(30);
    f.show(L"a rather long text that is cut");
    ASSERT_TRUE(f.label->isTextCut());
    // The window is narrower than the label, which forces the tooltip's width into a corner case;
    // the check below expects a max width of 0.
    f.window->setClientSize(Size { 10, 100 });
    f.tree.ui->update();
    f.tree.ui->mouseMove(5, 5);
    f.tree.ui->runAnimationFrame(0.015f);
    EXPECT_FALSE(f.label->getToolTip());
    // After one frame at the same time no tooltip shows, and 501 clock units later it does.
    now += 501;
    f.tree.ui->runAnimationFrame(0.015f);
    ASSERT_TRUE(f.label->getToolTip());
    auto tip = boost::dynamic_pointer_cast<Label>(f.label->getToolTip()->getChildren().at(0));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->getText(), L"a rather long text that is cut");
    EXPECT_EQ(tip->getMaxSize().width, 0);
    // Pressing a mouse button hides the tooltip.
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_FALSE(f.label->getToolTip());
}

TEST(LabelGoldenTest, markupLinkWrapAndEllipsisAtTwoScales)
{
    // Each scale builds a fresh tree and window, so nothing from the first render carries into the
    // second.
    for (const float scale : { 1.0f, 2.0f }) {
        UiTestTree tree;
        tree.ui->setScale(scale);
        auto window = OffscreenWindow::create(tree.ui, Size { 150, 90 });
        tree.root->setBackgroundColor(0xff202428);
        auto wrapped = makePtr<Label>();
        wrapped->setStyles(standardTextStyle());
        wrapped->setStyle<styles::TextColorLink>(0xff64b5f6);
        wrapped->setWrapMode(WrapMode::wrap);
        wrapped->setMaxWidth(140);
        wrapped->setMarginLeftTop(5, 4);
        wrapped->setText(L"Plain, [b|bold] and [u|underlined] words with a [c=url|link] that wrap.");
        tree.root->addChild(wrapped);
        auto cut = makePtr<Label>();
        cut->setStyles(standardTextStyle());
        cut->setWrapMode(WrapMode::ellipsis);
        cut->setMaxWidth(100);
        cut->setMarginLeftTop(5, 66);
        cut->setText(L"An ellipsis ends this line");
        tree.root->addChild(cut);
        window->pump();
        window->pump();
        test::expectMatchesReference(window->getBackBuffer(), scale == 1 ? "label-scale1" : "label-scale2");
    }
}

} // namespace
} // namespace vld
