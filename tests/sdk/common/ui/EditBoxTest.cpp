/*
 * Tests EditBox and ScrollableEditBox by sending keys, characters and mouse events through a
 * UiTestTree with an OffscreenWindow. Time comes from a DrivenClock and the clipboard from an
 * in-memory fake. EditFixture builds a focused box with a focusable neighbour, and its helpers
 * pump the window after each input so layout and state settle before a check. Parameterised tables
 * cover caret movement and selection, and text editing with limits, line breaks and paste.
 * Separate tests cover the clipboard, keys passed to ancestors, disabled boxes, select-all on
 * focus, caret blinking, vertical boxes, scrolling to the caret and the placeholder.
 */
#include "DrivenClock.h"
#include "UiTestTree.h"

#include "common/ui/EditBox.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/ScrollableEditBox.h"
#include "common/ui/Scroller.h"
#include "common/ui/TextClipboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vld {
namespace {

using test::DrivenClock;
using test::UiTestTree;

// A clipboard in memory that can be told to refuse writes.
struct FakeClipboard {
    // The clipboard functions capture this, so the object must stay where it is, which is why
    // copying is deleted.
    FakeClipboard()
    {
        setTextClipboard({ [this] { return text; },
            [this](const std::wstring& value) {
                // A refused write returns false and leaves the stored text unchanged, which lets a
                // test check what a cut does when the clipboard will not take its text.
                if (refuse)
                    return false;
                text = value;
                return true;
            } });
    }
    FakeClipboard(const FakeClipboard&) = delete;
    FakeClipboard& operator=(const FakeClipboard&) = delete;
    ~FakeClipboard()
    {
        // The installed clipboard then reads as empty and refuses writes, so nothing keeps calling
        // into this object after it is gone.
        setTextClipboard({ [] { return std::wstring(); }, [](const std::wstring&) { return false; } });
    }

    std::wstring text;
    bool refuse = false;
};

// An edit box at (10, 10), 200 × 60, focused, with a neighbour to click away to.
struct EditFixture {
    // The box spans x 10 to 210 and y 10 to 70, so the clicks at y 15 in the tests land on it.
    EditFixture()
    {
        box = makePtr<EditBox>();
        box->setFixedSize(200, 60);
        box->setMarginLeftTop(10, 10);
        tree.root->addChild(box);
        other = tree.add(tree.root, Rect { 10, 100, 60, 120 });
        other->setFocusable(true);
        // The window is created only after both components are in the tree.
        window = OffscreenWindow::create(tree.ui, Size { 300, 200 });
        // Both counters are tied to the token, which lives as long as the fixture.
        box->textChanged().then(token, [this] { ++textChanges; });
        box->enterPressed().then(token, [this] { ++enters; });
        // The window is pumped at once, so the box is laid out before any test touches it.
        pump();
    }

    void pump()
    {
        for (int i = 0; i < 3; ++i)
            window->pump();
    }
    void start(const std::wstring& text, int caret)
    {
        // The pump after setText comes before moveCaret and focus, so the caret is placed on the
        // laid-out new text. Resetting textChanges afterwards means a count covers only what the
        // test does after start.
        box->setText(text);
        pump();
        box->moveCaret(caret, false);
        tree.ui->setFocus(box);
        textChanges = 0;
    }
    bool key(KeyCode code, std::uint32_t modifiers = 0)
    {
        // Modifiers are set only around this one keyDown and cleared before pumping, so later keys
        // and clicks see none. The return value is whether the UI handled the key.
        tree.ui->setModifiers(Modifiers(modifiers));
        const bool handled = tree.ui->keyDown(code);
        tree.ui->setModifiers(Modifiers());
        pump();
        return handled;
    }
    void click(float x, float y)
    {
        tree.ui->mouseMove(x, y);
        tree.ui->mouseDown(MouseButton::left);
        tree.ui->mouseUp(MouseButton::left);
        pump();
    }
    // The order is caret, then selection start, then selection end, which matches the expected
    // vectors in the tables.
    std::vector<int> state() const { return { box->getCaret(), box->getSelectionStart(), box->getSelectionEnd() }; }

    // The clock and clipboard are declared before the tree, so they exist before the tree and
    // window are built and are torn down only after them.
    DrivenClock clock;
    FakeClipboard clipboard;
    UiTestTree tree;
    ptr<EditBox> box;
    ptr<UIComponent> other;
    ptr<OffscreenWindow> window;
    ptr<int> token = makePtr<int>();
    int textChanges = 0;
    int enters = 0;
};

// A stroke with no modifiers given is a plain key press.
struct Stroke {
    KeyCode key;
    std::uint32_t modifiers = 0;
};

struct CaretCase {
    const char* name;
    std::wstring text;
    int caret;
    std::vector<Stroke> strokes;
    // Caret, selection start, selection end.
    std::vector<int> expected;
};

class EditBoxCaretTest : public testing::TestWithParam<CaretCase> { };

// Caret moves must not change the text, so the text is checked as well.
TEST_P(EditBoxCaretTest, movesAndSelects)
{
    EditFixture fixture;
    fixture.start(GetParam().text, GetParam().caret);
    for (const Stroke& stroke : GetParam().strokes)
        fixture.key(stroke.key, stroke.modifiers);
    EXPECT_EQ(fixture.state(), GetParam().expected);
    EXPECT_EQ(fixture.box->getText(), GetParam().text);
}

// Shorthands combine with '|' in the tables, as in ctrl | shift.
constexpr std::uint32_t shift = Modifiers::shift;
constexpr std::uint32_t ctrl = Modifiers::ctrl;

// Take "shiftSelectionCrossesBack": from caret 2, three Shift+Right steps select 2 to 5. The next
// three Shift+Left steps come back to 2, and two more cross the anchor and reach 0, leaving {0, 0,
// 2}. In "ab\ncd", caret 4 is column 1 of the second line, so Up goes to 1, and End from 1 stops
// at 2, before the break.
INSTANTIATE_TEST_SUITE_P(Cases, EditBoxCaretTest,
    testing::Values(CaretCase { "leftAndRight", L"abcdefg", 3,
                        { { KeyCode::left }, { KeyCode::left }, { KeyCode::right } }, { 2, 2, 2 } },
        CaretCase { "leftStopsAtTheStart", L"ab", 0, { { KeyCode::left } }, { 0, 0, 0 } },
        CaretCase { "shiftSelectionCrossesBack", L"abcdefg", 2,
            { { KeyCode::right, shift }, { KeyCode::right, shift }, { KeyCode::right, shift }, { KeyCode::left, shift },
                { KeyCode::left, shift }, { KeyCode::left, shift }, { KeyCode::left, shift },
                { KeyCode::left, shift } },
            { 0, 0, 2 } },
        CaretCase { "leftCollapsesToTheStart", L"abcdefg", 2,
            { { KeyCode::right, shift }, { KeyCode::right, shift }, { KeyCode::left } }, { 2, 2, 2 } },
        CaretCase { "rightCollapsesToTheEnd", L"abcdefg", 4,
            { { KeyCode::left, shift }, { KeyCode::left, shift }, { KeyCode::right } }, { 4, 4, 4 } },
        CaretCase { "wordRightInsideAWord", L"abc def", 2, { { KeyCode::right, ctrl } }, { 3, 3, 3 } },
        CaretCase { "wordRightFromASeparator", L"abc def", 3, { { KeyCode::right, ctrl } }, { 7, 7, 7 } },
        CaretCase { "wordLeftFromTheEnd", L"abc def", 7, { { KeyCode::left, ctrl } }, { 4, 4, 4 } },
        CaretCase { "wordLeftFromAWordStart", L"abc def", 4, { { KeyCode::left, ctrl } }, { 0, 0, 0 } },
        CaretCase { "wordRightSelects", L"abc def", 0, { { KeyCode::right, ctrl | shift } }, { 3, 0, 3 } },
        CaretCase { "nonAsciiLettersSeparateWords", L"ab\u00e9cd", 0, { { KeyCode::right, ctrl } }, { 2, 2, 2 } },
        CaretCase { "endStaysBeforeTheBreak", L"ab\ncd", 1, { { KeyCode::end } }, { 2, 2, 2 } },
        CaretCase { "homeOfTheSecondLine", L"ab\ncd", 4, { { KeyCode::home, shift } }, { 3, 3, 4 } },
        CaretCase { "endOfTheLastLine", L"ab\ncd", 3, { { KeyCode::end } }, { 5, 5, 5 } },
        CaretCase { "upKeepsTheColumn", L"ab\ncd", 4, { { KeyCode::up } }, { 1, 1, 1 } },
        CaretCase { "downKeepsTheColumn", L"ab\ncd", 1, { { KeyCode::down } }, { 4, 4, 4 } },
        CaretCase { "upAboveTheFirstLine", L"ab\ncd", 1, { { KeyCode::up } }, { 0, 0, 0 } },
        CaretCase { "downBelowTheLastLine", L"ab\ncd", 4, { { KeyCode::down, shift } }, { 5, 4, 5 } },
        CaretCase { "selectAll", L"abc", 1, { { letterKey('A'), ctrl } }, { 3, 0, 3 } }),
    [](const testing::TestParamInfo<CaretCase>& info) { return std::string(info.param.name); });

// Keystrokes run before the typed characters. In these cases, -1 appears in every case that does
// not exercise a length limit.
struct EditCase {
    const char* name;
    bool multiLine;
    int maximumLength;
    std::wstring text;
    int caret;
    std::wstring clipboard;
    std::vector<Stroke> strokes;
    std::u32string typed;
    std::wstring expected;
    int expectedCaret;
};

class EditBoxEditTest : public testing::TestWithParam<EditCase> { };

// Single- or multi-line mode and the limit are set before start, so the text in the over-the-limit
// cases is set past the limit and kept.
TEST_P(EditBoxEditTest, editsTheText)
{
    EditFixture fixture;
    fixture.box->setMultiLine(GetParam().multiLine);
    fixture.box->setMaximumLength(GetParam().maximumLength);
    fixture.start(GetParam().text, GetParam().caret);
    // The clipboard is filled after start, so each case's paste sees the text given in its own
    // row.
    fixture.clipboard.text = GetParam().clipboard;
    for (const Stroke& stroke : GetParam().strokes)
        fixture.key(stroke.key, stroke.modifiers);
    for (const char32_t c : GetParam().typed)
        fixture.tree.ui->charTyped(c);
    EXPECT_EQ(fixture.box->getText(), GetParam().expected);
    EXPECT_EQ(fixture.box->getCaret(), GetParam().expectedCaret);
}

// A paste is Ctrl+V.
const Stroke paste { letterKey('V'), ctrl };

// A limit of 3 stops growth but not shortening, and replacing one selected character of "abcde"
// keeps five characters, so it is allowed. Pasting "cde" into "ab" with a limit of 4 would make 5,
// so the whole paste is refused rather than cut. A pasted CR LF becomes one break, while tabs and
// control characters are dropped, which gives "a\nbc" with caret 4.
INSTANTIATE_TEST_SUITE_P(Cases, EditBoxEditTest,
    testing::Values(EditCase { "backspace", true, -1, L"abc", 2, L"", { { KeyCode::backspace } }, U"", L"ac", 1 },
        EditCase { "backspaceAtTheStart", true, -1, L"abc", 0, L"", { { KeyCode::backspace } }, U"", L"abc", 0 },
        EditCase { "deleteAtTheEnd", true, -1, L"abc", 3, L"", { { KeyCode::del } }, U"", L"abc", 3 },
        EditCase { "deleteSelection", true, -1, L"abcd", 1, L"",
            { { KeyCode::right, shift }, { KeyCode::right, shift }, { KeyCode::del } }, U"", L"ad", 1 },
        EditCase { "typing", true, -1, L"ac", 1, L"", {}, U"b\u00e9", L"ab\u00e9c", 3 },
        EditCase { "typingSkipsControls", true, -1, L"", 0, L"", {}, U"a\x01\x7f\x85\tb", L"ab", 2 },
        EditCase { "typingAtTheLimit", true, 3, L"abc", 3, L"", {}, U"d", L"abc", 3 },
        EditCase { "typingReplacesASelectionAtTheLimit", true, 3, L"abc", 3, L"", { { KeyCode::left, shift } }, U"d",
            L"abd", 3 },
        // Text set past the limit can still be shortened, never grown.
        EditCase { "backspaceOverTheLimit", true, 3, L"abcde", 5, L"", { { KeyCode::backspace } }, U"", L"abcd", 4 },
        EditCase { "deleteOverTheLimit", true, 3, L"abcde", 0, L"", { { KeyCode::del } }, U"", L"bcde", 0 },
        EditCase { "cutOverTheLimit", true, 3, L"abcde", 5, L"", { { KeyCode::left, shift }, { letterKey('X'), ctrl } },
            U"", L"abcd", 4 },
        EditCase { "typingOverTheLimit", true, 3, L"abcde", 5, L"", {}, U"f", L"abcde", 5 },
        EditCase {
            "replacingOverTheLimit", true, 3, L"abcde", 5, L"", { { KeyCode::left, shift } }, U"f", L"abcdf", 5 },
        EditCase { "enterInMultiLine", true, -1, L"ab", 1, L"", { { KeyCode::enter } }, U"", L"a\nb", 2 },
        EditCase { "enterInSingleLine", false, -1, L"ab", 1, L"", { { KeyCode::enter } }, U"", L"ab", 1 },
        EditCase { "paste", true, -1, L"ad", 1, L"bc", { paste }, U"", L"abcd", 3 },
        EditCase { "pasteCleansLikeTyping", true, -1, L"", 0, L"a\r\nb\tc\x01\x7f", { paste }, U"", L"a\nbc", 4 },
        EditCase { "pasteIntoSingleLineDropsBreaks", false, -1, L"", 0, L"a\r\nb\tc", { paste }, U"", L"abc", 3 },
        EditCase { "pastePastTheLimitIsRefused", true, 4, L"ab", 2, L"cde", { paste }, U"", L"ab", 2 },
        EditCase { "pasteEmptyDeletesTheSelection", true, -1, L"abc", 3, L"", { { KeyCode::left, shift }, paste }, U"",
            L"ab", 2 }),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A backspace at caret 0 removes nothing, yet it still counts as one change.
TEST(EditBoxTest, emptyEditsStillReportAChange)
{
    EditFixture fixture;
    fixture.start(L"abc", 0);
    fixture.key(KeyCode::backspace);
    EXPECT_EQ(fixture.textChanges, 1);
}

// Copy with no selection leaves the clipboard as it was. Ctrl+Shift+Right from 0 selects "hello".
// A cut whose clipboard write is refused keeps the text, and once writes are allowed the cut
// removes "hello", which End then Ctrl+V appends.
TEST(EditBoxTest, copyAndCutGoThroughTheClipboard)
{
    EditFixture fixture;
    fixture.start(L"hello world", 0);
    fixture.clipboard.text = L"before";
    fixture.key(letterKey('C'), ctrl);
    EXPECT_EQ(fixture.clipboard.text, L"before");
    fixture.key(KeyCode::right, ctrl | shift);
    fixture.key(letterKey('C'), ctrl);
    EXPECT_EQ(fixture.clipboard.text, L"hello");
    EXPECT_EQ(fixture.box->getText(), L"hello world");

    fixture.clipboard.refuse = true;
    fixture.key(letterKey('X'), ctrl);
    EXPECT_EQ(fixture.box->getText(), L"hello world");
    fixture.clipboard.refuse = false;
    fixture.key(letterKey('X'), ctrl);
    EXPECT_EQ(fixture.box->getText(), L" world");
    fixture.key(KeyCode::end);
    fixture.key(letterKey('V'), ctrl);
    EXPECT_EQ(fixture.box->getText(), L" worldhello");
}

// In a single-line box, Enter is handled and fires enterPressed. Once passEnter is set, Enter goes
// unhandled and no enter signal fires. Tab is also unhandled and moves the focus to the neighbour.
TEST(EditBoxTest, keysThatPassThroughReachTheAncestors)
{
    EditFixture fixture;
    fixture.box->setMultiLine(false);
    fixture.start(L"ab", 2);
    EXPECT_TRUE(fixture.key(KeyCode::enter));
    EXPECT_EQ(fixture.enters, 1);
    fixture.box->setPassThroughKeys(EditBox::passEnter | EditBox::passTab);
    fixture.pump();
    EXPECT_FALSE(fixture.key(KeyCode::enter));
    EXPECT_EQ(fixture.enters, 1);
    // An unhandled Tab moves the focus on.
    fixture.key(KeyCode::tab);
    EXPECT_EQ(fixture.tree.ui->getFocus(), fixture.other);

    // A Left that cannot move is left alone only when the box does not swallow keys.
    fixture.start(L"ab", 0);
    // Left at caret 0 cannot move, so it counts as handled only while the box swallows keys. Right
    // can move, so it stays handled either way.
    EXPECT_TRUE(fixture.key(KeyCode::left));
    fixture.box->setSwallowKeys(false);
    fixture.pump();
    EXPECT_FALSE(fixture.key(KeyCode::left));
    EXPECT_TRUE(fixture.key(KeyCode::right));
}

// A disabled box ignores typed characters and backspace, also drops out of focusability and
// reports layer painting.
TEST(EditBoxTest, disabledBoxIgnoresInput)
{
    EditFixture fixture;
    fixture.start(L"ab", 2);
    fixture.box->setEnabled(false);
    fixture.pump();
    fixture.tree.ui->charTyped(U'c');
    fixture.key(KeyCode::backspace);
    EXPECT_EQ(fixture.box->getText(), L"ab");
    EXPECT_FALSE(fixture.box->isFocusable());
    EXPECT_TRUE(fixture.box->usesLayerPaint());
}

TEST(EditBoxTest, selectAllOnFocusStopsBeforeTheLastStopCharacter)
{
    struct Case {
        const char* name;
        bool byMouse;
        bool drag;
        std::vector<int> expected;
    };
    // The stop character '.' sits at index 6 of "abcdef.txt", so focusing by Tab or by a click
    // selects 0 to 6. A click that drags from x 100 to x 10 gives {0, 0, 10} instead.
    for (const Case& c : { Case { "tab", false, false, { 6, 0, 6 } }, Case { "click", true, false, { 6, 0, 6 } },
             Case { "clickAndDrag", true, true, { 0, 0, 10 } } }) {
        EditFixture fixture;
        fixture.box->setSelectAllOnFocus(true);
        fixture.box->setSelectionStopCharacter(L'.');
        fixture.box->setText(L"abcdef.txt");
        // The focus starts on the neighbour, so the Tab or click is what brings the focus to the
        // box.
        fixture.tree.ui->setFocus(fixture.other);
        fixture.pump();
        if (!c.byMouse) {
            fixture.key(KeyCode::tab);
        } else {
            fixture.tree.ui->mouseMove(100, 15);
            fixture.tree.ui->mouseDown(MouseButton::left);
            if (c.drag)
                fixture.tree.ui->mouseMove(10, 15);
            fixture.tree.ui->mouseUp(MouseButton::left);
            fixture.pump();
        }
        EXPECT_EQ(fixture.tree.ui->getFocus(), fixture.box) << c.name;
        EXPECT_EQ(fixture.state(), c.expected) << c.name;
    }
}

TEST(EditBoxTest, focusWithoutStopCharacterSelectsEverything)
{
    EditFixture fixture;
    fixture.box->setSelectAllOnFocus(true);
    fixture.box->setText(L"abc");
    fixture.tree.ui->setFocus(fixture.box);
    // With no stop character set, focusing selects the whole text, 0 to 3.
    EXPECT_EQ(fixture.state(), (std::vector<int> { 3, 0, 3 }));
}

TEST(EditBoxTest, caretBlinksAndShowsAfterEveryKeystroke)
{
    EditFixture fixture;
    fixture.start(L"abc", 1);
    // The clock advances cumulatively, so the checks fall at 0, 499, 500, 999, 1000 and 1600 ms.
    // Those readings show the caret on for 500 ms, then off for 500 ms, and off again at 1600.
    const auto frameAt = [&fixture](std::uint64_t milliseconds) {
        fixture.clock.advance(milliseconds);
        fixture.window->frame(0.015f);
        return fixture.box->isCaretShown();
    };
    EXPECT_TRUE(frameAt(0));
    EXPECT_TRUE(frameAt(499));
    EXPECT_FALSE(frameAt(1));
    EXPECT_FALSE(frameAt(499));
    EXPECT_TRUE(frameAt(1));
    EXPECT_FALSE(frameAt(600));
    // A keystroke shows the caret again at once, whatever the blink phase was.
    fixture.key(KeyCode::right);
    EXPECT_TRUE(frameAt(0));
    EXPECT_TRUE(fixture.box->isFrameRequested());

    // An inactive window shows no caret and asks for no frames.
    fixture.tree.ui->windowFocusLost();
    EXPECT_FALSE(frameAt(15));
    EXPECT_FALSE(fixture.box->isFrameRequested());
}

TEST(EditBoxTest, focusElsewhereDropsTheSelection)
{
    EditFixture fixture;
    fixture.start(L"abcdef", 1);
    // Shift+Right from 1 selects 1 to 2 before the click moves the focus away.
    fixture.key(KeyCode::right, shift);
    fixture.click(20, 110);
    EXPECT_EQ(fixture.tree.ui->getFocus(), fixture.other);
    fixture.clock.advance(15);
    fixture.window->frame(0.015f);
    // After one frame without the focus, the selection is gone and the caret sits at the end of
    // the text, index 6.
    EXPECT_EQ(fixture.state(), (std::vector<int> { 6, 6, 6 }));
}

TEST(EditBoxTest, verticalBoxReadsPressesFromTheBottomUp)
{
    DrivenClock clock;
    UiTestTree tree;
    const auto box = makePtr<EditBox>();
    box->setMultiLine(false);
    box->setVertical(true);
    box->setMarginLeftTop(10, 10);
    tree.root->addChild(box);
    const auto window = OffscreenWindow::create(tree.ui, Size { 100, 200 });
    box->setText(L"abcdef");
    for (int i = 0; i < 4; ++i)
        window->pump();
    const Size size = box->getSize();
    ASSERT_GT(size.height, size.width);
    // The caret positions run from the bottom up. A press one unit above the bottom edge gives
    // caret 0, and a press one unit below the top gives 6, the end of "abcdef".
    for (const auto& [y, caret] : std::vector<std::pair<float, int>> { { 10 + size.height - 1, 0 }, { 11, 6 } }) {
        tree.ui->mouseMove(10 + size.width / 2, y);
        tree.ui->mouseDown(MouseButton::left);
        tree.ui->mouseUp(MouseButton::left);
        EXPECT_EQ(box->getCaret(), caret) << y;
    }
}

TEST(EditBoxTest, doubleClickSelectsAll)
{
    EditFixture fixture;
    fixture.start(L"abc def", 1);
    fixture.tree.ui->mouseMove(20, 15);
    fixture.tree.ui->mouseDoubleClick(MouseButton::left);
    // A double click selects both words, 0 to 7, not just the word under the pointer.
    EXPECT_EQ(fixture.state(), (std::vector<int> { 7, 0, 7 }));
}

TEST(EditBoxTest, scrollerKeepsTheCaretInView)
{
    DrivenClock clock;
    UiTestTree tree;
    const auto scroller = makePtr<Scroller>(Orientation::horizontal);
    scroller->setFixedSize(60, 20);
    tree.root->addChild(scroller);
    const auto box = makePtr<EditBox>();
    box->setMultiLine(false);
    scroller->getContent()->addChild(box);
    box->setScroller(scroller);
    const auto window = OffscreenWindow::create(tree.ui, Size { 100, 40 });
    box->setText(L"a long single line that does not fit");
    for (int i = 0; i < 6; ++i)
        window->pump();
    // The box must be wider than the 60-unit scroller, or there would be nothing to scroll.
    ASSERT_GT(box->getSize().width, 60);
    // The caret at the end wants its margin of 10 in view: the content scrolls to its very end.
    const ptr<Label>& label = box->getLabel();
    const auto caretX = [&] { return label->localToWindow(label->caretPosition(box->getCaret())).x; };
    // A left margin of 60 minus the content width means the content is scrolled fully to its end,
    // and the caret then sits between x 40 and x 60.
    EXPECT_EQ(scroller->getContent()->getMargins().left, std::round(60 - scroller->getContent()->getSize().width));
    EXPECT_GT(caretX(), 40);
    EXPECT_LE(caretX(), 60);
    box->moveCaret(0, false);
    for (int i = 0; i < 6; ++i)
        window->pump();
    // With the caret moved to 0, the content scrolls back so its margin and the caret's x are both
    // 0.
    EXPECT_EQ(scroller->getContent()->getMargins().left, 0);
    EXPECT_EQ(caretX(), 0);
}

TEST(ScrollableEditBoxTest, placeholderShowsOnlyForAnEmptyUnfocusedBox)
{
    DrivenClock clock;
    UiTestTree tree;
    const auto field = makePtr<ScrollableEditBox>();
    field->setFixedSize(120, 24);
    tree.root->addChild(field);
    const auto other = tree.add(tree.root, Rect { 0, 50, 10, 10 });
    other->setFocusable(true);
    const auto window = OffscreenWindow::create(tree.ui, Size { 200, 100 });
    window->pump();
    const ptr<Label>& placeholder = field->getPlaceholder();
    // By default the field scrolls horizontally, is single-line and has its scroll bar collapsed.
    EXPECT_EQ(field->getScroller()->getOrientation(), Orientation::horizontal);
    EXPECT_FALSE(field->getEditBox()->isMultiLine());
    EXPECT_EQ(field->getScroller()->getBar()->getVisibility(), Visibility::collapsed);

    tree.ui->setFocus(field->getEditBox());
    // The placeholder hides while the box has focus and shows again once it loses focus, but only
    // while the text is empty; with "x" in the box it stays hidden after focus comes and goes.
    EXPECT_EQ(placeholder->getVisibility(), Visibility::hidden);
    tree.ui->setFocus(other);
    EXPECT_EQ(placeholder->getVisibility(), Visibility::visible);
    field->getEditBox()->setText(L"x");
    EXPECT_EQ(placeholder->getVisibility(), Visibility::hidden);
    tree.ui->setFocus(field->getEditBox());
    tree.ui->setFocus(other);
    EXPECT_EQ(placeholder->getVisibility(), Visibility::hidden);

    field->setMultiLine(true);
    window->pump();
    // Switching to multi-line turns the scroller vertical after a pump.
    EXPECT_EQ(field->getScroller()->getOrientation(), Orientation::vertical);
    EXPECT_TRUE(field->getEditBox()->isMultiLine());
}

} // namespace
} // namespace vld
