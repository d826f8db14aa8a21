// The application controller with its main window off screen: the window's
// set-up, one error overlay at a time, the session reset and the hand-over.

#include "installer/app/ControllerServices.h"

#include "common/screens/ErrorDialog.h"
#include "common/screens/LoadingIcon.h"
#include "common/screens/MainScreen.h"
#include "common/screens/TopBar.h"
#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vld;

namespace {

// Each test gets its own services object, and start() on it builds the controller; the reference
// members reach into those same services so a test can report errors, watch the instance pipe or
// change the session the controller uses.
class SuperSoakerTest : public testing::Test {
protected:
    // The argument list defaults to empty, so a plain call starts the controller as if it had no
    // command-line options.
    ptr<SuperSoaker> makeController(std::vector<std::wstring> arguments = {})
    {
        return services.start(std::move(arguments));
    }

    test::ControllerServices services;
    // These references are bound to members of services, which is declared first and so is built
    // first; declaring them above it would bind them to an object not yet constructed.
    const ptr<ErrorHandler>& errorHandler = services.errorHandler;
    const ptr<NamedPipe>& instancePipe = services.instancePipe;
    // A non-const reference, so assigning through it would replace the session pointer held by the
    // services themselves.
    ptr<Session>& session = services.session;
};

TEST_F(SuperSoakerTest, MainWindowStartsLoading)
{
    // On start the controller is in Loading mode with the loading overlay shown, and startup is
    // not yet done.
    const ptr<SuperSoaker> controller = makeController();
    EXPECT_EQ(controller->getMode(), InstallerMode::Loading);
    const ptr<UIRoot>& root = controller->getUI()->getRoot();
    EXPECT_EQ(root->getFixedSize(), (Size { 1425, 675 }));
    EXPECT_EQ(root->getMinSize(), (Size { 1000, 400 }));
    // The body text comes last, so its face wins over the one set before it.
    EXPECT_EQ(root->readStyle<styles::TextTypeFace>(), L"Sans");
    EXPECT_EQ(root->readStyle<styles::TextWeight>(), 0);
    EXPECT_EQ(root->readStyle<styles::TextSize>(), 15);
    EXPECT_EQ(root->readStyle<styles::TextLineHeight>(), 20);
    EXPECT_EQ(root->readStyle<styles::TextColor>(), 0xFFFFFFFFu);
    // The root holds exactly three children: the top bar first, then the content (which holds the
    // main screen), then the loading overlay last.
    ASSERT_EQ(root->getChildren().size(), 3u);
    EXPECT_EQ(root->getChildren()[0], controller->getTopBar());
    EXPECT_EQ(controller->getTopBar()->getHorizontalAlignment(), Alignment::fill);
    EXPECT_EQ(root->getChildren()[1], controller->getContent());
    EXPECT_EQ(controller->getContent()->getMargins().top, 54);
    ASSERT_EQ(controller->getContent()->getChildren().size(), 1u);
    EXPECT_EQ(controller->getContent()->getChildren()[0], controller->getMainScreen());
    const ptr<UIComponent>& overlay = controller->getLoadingOverlay();
    EXPECT_EQ(root->getChildren()[2], overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->getBackgroundColor(), 0x80000000u);
    ASSERT_EQ(overlay->getChildren().size(), 1u);
    EXPECT_EQ(overlay->getChildren()[0], controller->getLoadingIcon());
    EXPECT_EQ(controller->getLoadingIcon()->getLabel()->getText(), L"Loading...");
    // Startup stays unfinished while the loading overlay covers the window.
    EXPECT_FALSE(controller->isStartupDone());
}

TEST_F(SuperSoakerTest, OneErrorDialogAtATime)
{
    test::DrivenClock clock;
    const ptr<SuperSoaker> controller = makeController();
    // Counting the root's children first lets the dialog's overlay be checked as exactly one extra
    // child, and its removal as a return to this count.
    const std::size_t before = controller->getUI()->getRoot()->getChildren().size();
    errorHandler->reportError(Severity::Recoverable, Error(L"First failure."));
    errorHandler->reportError(Severity::Recoverable, Error(L"Second failure."));
    {
        const ptr<ErrorDialog> first = controller->getErrorDialog();
        ASSERT_TRUE(first);
        // The second report, made while this dialog was open, does not replace its message; after
        // the fade below no dialog is open, so that report never gets a dialog of its own.
        EXPECT_EQ(first->getMessage()->getText(), L"First failure.");
        EXPECT_EQ(controller->getUI()->getRoot()->getChildren().size(), before + 1);
        // The overlay added for the dialog is the root's last child, and the dialog sits inside
        // it.
        const ptr<UIComponent> overlay = controller->getUI()->getRoot()->getChildren().back();
        EXPECT_EQ(first->getParent(), overlay);
        EXPECT_EQ(overlay->getBackgroundColor(), 0x80000000u);

        // "Ok" closes it; the next report opens a new one.
        const ptr<TextButton> ok = first->getOkButton();
        ASSERT_TRUE(ok);
        test::clickButton(*ok);
        // The click detaches the dialog at once, while its overlay stays in the root until it has
        // faded.
        EXPECT_FALSE(first->getParent());
    }
    // The overlay, whose content is gone, fades out and lets the dialog go.
    const ptr<OffscreenWindow> window = boost::dynamic_pointer_cast<OffscreenWindow>(controller->getMainWindow());
    // At most 40 frames, stopping as soon as the dialog is gone, so a fade that never ends fails
    // the checks below instead of hanging the test.
    for (int frame = 0; frame < 40 && controller->getErrorDialog(); ++frame)
        test::runFrames(*window, clock, 1);
    EXPECT_FALSE(controller->getErrorDialog());
    EXPECT_EQ(controller->getUI()->getRoot()->getChildren().size(), before);
    // With the earlier dialog gone, a new report opens a new dialog straight away.
    errorHandler->reportError(Severity::Fatal, Error(L"Third failure."));
    const ptr<ErrorDialog> third = controller->getErrorDialog();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->getMessage()->getText(), L"Third failure.");
    // A fatal report cannot be dismissed.
    EXPECT_FALSE(third->getOkButton());
}

TEST_F(SuperSoakerTest, ResetSessionLogsEveryoneOut)
{
    // The session gets an id and one user and is saved, so both the in-memory session and the
    // stored copy have something to clear.
    session->setSessionId(L"abc");
    session->addUser(SessionUser { L"Ann", L"ann@example.test", L"7" });
    session->save();
    const ptr<SuperSoaker> controller = makeController({ L"--resetSession" });
    EXPECT_TRUE(session->getUsers().empty());
    // A fresh Session reads from storage, so this checks what was saved by the reset and not just
    // the in-memory object.
    Session stored;
    stored.load();
    EXPECT_TRUE(stored.getUsers().empty());
}

TEST_F(SuperSoakerTest, SessionKeptWithoutTheOption)
{
    session->addUser(SessionUser { L"Ann", L"ann@example.test", L"7" });
    // The option is matched case by case: one capital letter makes it a different argument, and
    // the user stays.
    const ptr<SuperSoaker> controller = makeController({ L"--ResetSession" });
    EXPECT_EQ(session->getUsers().size(), 1u);
}

// The controller's timer serves the socket: an oversized message closes the
// connection unread, and the next later instance is heard again.
TEST_F(SuperSoakerTest, HandedOverArgumentsQueueUp)
{
    test::LogCapture log;
    const ptr<SuperSoaker> controller = makeController();
    // Waits until the controller's pipe is ready for a client, connects and writes as a later
    // instance would, then pumps the loop until done holds. An ASSERT inside this lambda leaves
    // only the lambda, not the test.
    const auto send = [&](const std::string& message, auto done) {
        ASSERT_TRUE(test::pumpUntil([&] { return instancePipe->getState() == NamedPipeState::Connecting; }));
        NamedPipe client;
        client.open(handOverPipeName, NamedPipeMode::Write);
        client.write(message);
        EXPECT_TRUE(test::pumpUntil(done));
    };
    // One byte over the limit; the wait ends when a warning beginning "Closing pipe" appears, and
    // the next send checks that the pipe accepts a client again.
    send(std::string(handOverMessageLimit + 1, 'x'), [&] {
        const std::vector<std::wstring> warnings = log.warnings();
        return std::any_of(warnings.begin(), warnings.end(),
            [](const std::wstring& line) { return line.starts_with(L"Closing pipe"); });
    });
    // The explicit length of 33 keeps the embedded NULs, which a plain C-string constructor would
    // stop at. The 25-character path, two NULs and the 6-character tag split into three arguments,
    // the middle one empty.
    send(std::string("/opt/Vostrelind Installer\0\0[ab12]", 33),
        [&] { return !controller->getPendingArguments().empty(); });
    // Copying the pending arguments into a vector allows a direct comparison whatever container
    // holds them.
    EXPECT_EQ(
        std::vector<std::wstring>(controller->getPendingArguments().begin(), controller->getPendingArguments().end()),
        (std::vector<std::wstring> { L"/opt/Vostrelind Installer", L"", L"[ab12]" }));
}

} // namespace
