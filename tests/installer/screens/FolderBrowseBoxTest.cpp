// The folder box of the settings screen: picking a folder, long paths and the
// keys it leaves to the screen.

#include "FolderChooserStub.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"

#include "common/screens/FolderBrowseBox.h"
#include "common/ui/EditBox.h"
#include "common/ui/KeyEvent.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/Scroller.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;

namespace {

// The fixture puts one fixed-width box into a 600 by 200 offscreen window and runs one frame so
// layout is done before any test starts. It counts the box's change signal and its edit box's text
// signal separately, because picking a folder can fire the first without the second.
class FolderBrowseBoxTest : public testing::Test {
protected:
    FolderBrowseBoxTest()
    {
        // The window is created here and not among the members because it needs `ui`. Adding the
        // box to the window's root gives it a window, and the chooser is only opened for a box
        // that has one.
        window = OffscreenWindow::create(ui, Size { 600, 200 });
        box->setFixedWidth(300);
        ui->getRoot()->addChild(box);
        box->changed().then(box, [this] { ++changes; });
        box->getEditBox()->textChanged().then(box, [this] { ++textChanges; });
        // One frame lays the box out at its fixed width of 300, so later size and scroll checks
        // start from a finished layout.
        runFrames(*window, clock, 1);
    }

    // This emits the browse button's clicked signal directly with a synthetic left button-up
    // event. No pointer has to be placed over the button, so hit testing plays no part.
    void browse()
    {
        MouseEvent event(MouseEventType::buttonUp, 0, MouseButton::left, {}, {}, Modifiers {}, nullptr);
        box->getBrowseButton()->clicked.emit(*box->getBrowseButton(), event);
    }

    // Members are built in declaration order. The chooser stub installs its dialogs before `ui`,
    // `window` and `box` exist, and it is destroyed only after them.
    DrivenClock clock;
    // The stub starts with no answer, which the box treats as a cancelled chooser.
    FolderChooserStub chooser;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    ptr<FolderBrowseBox> box = makePtr<FolderBrowseBox>();
    int changes = 0;
    int textChanges = 0;
};

TEST_F(FolderBrowseBoxTest, TheChooserStartsAtTheTypedFolderAndIsOwnedByTheWindow)
{
    box->setPath(L"/opt/plugins");
    browse();
    ASSERT_EQ(chooser.calls.size(), 1u);
    EXPECT_EQ(chooser.calls[0].title, L"Select folder");
    // `initialFolder` is a path, so it is compared with a narrow string here even though the box
    // was given a wide one.
    EXPECT_EQ(chooser.calls[0].initialFolder, "/opt/plugins");
    // The chooser's owner is the window that holds the box, not the box itself.
    EXPECT_EQ(chooser.calls[0].owner, window.get());
}

TEST_F(FolderBrowseBoxTest, CancellingTheChooserChangesNothing)
{
    box->setPath(L"/opt/plugins");
    // The counters are zeroed after `setPath` so that only what `browse` causes is measured.
    changes = textChanges = 0;
    browse();
    EXPECT_EQ(box->getEditBox()->getText(), L"/opt/plugins");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(textChanges, 0);
}

TEST_F(FolderBrowseBoxTest, APickedFolderIsWrittenIntoTheBox)
{
    box->setPath(L"/opt/plugins");
    changes = textChanges = 0;
    chooser.answer = "/home/user/VST";
    browse();
    EXPECT_EQ(box->getEditBox()->getText(), L"/home/user/VST");
    EXPECT_EQ(textChanges, 1);
    // Once for the text, once for the pick.
    EXPECT_EQ(changes, 2);

    // The folder already shown changes no text but still counts as picked.
    browse();
    // The second pick returns the text already in the box. `textChanges` stays at 1, and `changes`
    // moves from 2 to 3 through the pick alone.
    EXPECT_EQ(textChanges, 1);
    EXPECT_EQ(changes, 3);
}

TEST_F(FolderBrowseBoxTest, AFolderNamedInBytesThatAreNotUtf8IsShownWithReplacementCharacters)
{
    chooser.answer = boost::filesystem::path("/home/user/\xff\xfe");
    browse();
    // Each of the two bytes that are not UTF-8 becomes one replacement character in the box.
    EXPECT_EQ(box->getEditBox()->getText(), L"/home/user/\uFFFD\uFFFD");
    // As with any pick into a box whose text differs, `changes` counts one for the text and one
    // for the pick.
    EXPECT_EQ(changes, 2);
}

TEST_F(FolderBrowseBoxTest, WithoutAWindowNoChooserOpens)
{
    // This box is never added to a root, so it has no window to own a chooser.
    const ptr<FolderBrowseBox> loose = makePtr<FolderBrowseBox>();
    chooser.answer = "/home/user/VST";
    MouseEvent event(MouseEventType::buttonUp, 0, MouseButton::left, {}, {}, Modifiers {}, nullptr);
    loose->getBrowseButton()->clicked.emit(*loose->getBrowseButton(), event);
    EXPECT_TRUE(chooser.calls.empty());
    // Even though the stub has an answer ready, no call is recorded and the text stays empty.
    EXPECT_EQ(loose->getEditBox()->getText(), L"");
}

TEST_F(FolderBrowseBoxTest, ALongPathStaysOnOneLineAndASetPathShowsItsStart)
{
    const std::wstring longPath = L"/home/user/" + std::wstring(200, L'x') + L"/VST";
    box->setPath(longPath);
    // Two frames give the long text time to be laid out and measured.
    runFrames(*window, clock, 2);
    EXPECT_EQ(box->getEditBox()->getLabel()->lineCount(), 1);
    // The scroller fills the frame but for room at the right.
    const ptr<UIComponent> frame = box->getScroller()->getParent();
    EXPECT_EQ(box->getScroller()->getSize().width, frame->getSize().width - 5 - 5 - 20);
    // The label is wider than the scroller, so the path overflows and can only be seen by
    // scrolling.
    EXPECT_LT(box->getScroller()->getSize().width, box->getEditBox()->getLabel()->getTextWidth());

    // Typing at the end brings the end into view.
    ui->setFocus(box->getEditBox());
    // Moving the caret to the length of the path puts it after the last character.
    box->getEditBox()->moveCaret(static_cast<int>(longPath.size()), false);
    ui->charTyped(U'y');
    runFrames(*window, clock, 4);
    // A negative offset means the content has moved left to show the end. This is an ASSERT
    // because the next step only proves something if the offset is not already 0.
    ASSERT_LT(box->getScroller()->getAppliedOffset(), 0);

    // The new path differs from the current text, which after the typed 'y' is the long path plus
    // "y". Setting it scrolls back to offset 0 so that the path's start is shown.
    box->setPath(longPath + L"z");
    runFrames(*window, clock, 4);
    EXPECT_EQ(box->getScroller()->getAppliedOffset(), 0);
}

TEST_F(FolderBrowseBoxTest, EnterIsLeftToTheScreen)
{
    box->setPath(L"/opt/plugins");
    textChanges = 0;
    std::vector<KeyCode> reached;
    // The handler is on the root in the target-and-bubbling phase. It only sees keys that bubble
    // up past the edit box without being consumed.
    ui->getRoot()
        ->keyEventSlot(KeyEventType::keyDown, EventPhase::targetAndBubbling)
        .connect(box, [&reached](KeyEvent& event) { reached.push_back(event.keyCode); });
    ui->setFocus(box->getEditBox());
    ui->keyDown(KeyCode::enter);
    EXPECT_EQ(reached, std::vector<KeyCode> { KeyCode::enter });
    EXPECT_EQ(box->getEditBox()->getText(), L"/opt/plugins");
    // Enter neither inserted anything nor fired the text signal.
    EXPECT_EQ(textChanges, 0);
}

} // namespace
