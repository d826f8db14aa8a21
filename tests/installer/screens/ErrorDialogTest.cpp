// The panel that reports an error: what it shows, its details area, its
// links and whether it can be dismissed.

#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"

#include "common/screens/ErrorDialog.h"
#include "common/system/ErrorReport.h"
#include "common/ui/ExpandContainer.h"
#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/PopupHost.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextClipboard.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;

namespace {

// The clipboard is replaced with one backed by the clipboard member, so copies can be read back;
// the destructor resets it for the tests that follow.
class ErrorDialogTest : public testing::Test {
protected:
    ErrorDialogTest()
    {
        window = OffscreenWindow::create(ui, Size { 1425, 675 });
        setTextClipboard({ [this] { return clipboard; },
            [this](const std::wstring& text) {
                clipboard = text;
                return true;
            } });
    }
    ~ErrorDialogTest() override { setTextClipboard({}); }

    ptr<ErrorDialog> open(const Error& error, bool fatal)
    {
        const ptr<ErrorDialog> dialog = makePtr<ErrorDialog>(error, fatal);
        // Puts the dialog in an overlay on the root, so the dialog's parent is that overlay and
        // closing means removing it.
        PopupHost::createOverlay(ui->getRoot(), dialog, 0, 0x80000000);
        runFrames(*window, clock, 1);
        return dialog;
    }

    DrivenClock clock;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    std::wstring clipboard;
};

// Error texts come from outside (file names, server replies): a link span in
// them must show as written and never become a link.
TEST_F(ErrorDialogTest, ShowsEveryMessageLiterallyOutermostFirst)
{
    // The outer message holds a span in link markup and has a cause; the checks expect both
    // messages as written, outer first and the cause on the next line, in getText and getPlainText
    // alike.
    const Error error = Error(L"Could not install [c=x|y].").withCause(Error(L"Disk full."));
    const ptr<ErrorDialog> dialog = open(error, false);
    clickButton(*dialog->getDetailsLink());
    // Ten frames let the details area finish opening before its label is read.
    runFrames(*window, clock, 10);
    EXPECT_EQ(dialog->getMessage()->getText(), L"Could not install [c=x|y].\nDisk full.");
    EXPECT_EQ(dialog->getMessage()->getPlainText(), L"Could not install [c=x|y].\nDisk full.");
    const std::wstring report = buildErrorReport(error).fullText;
    EXPECT_NE(report.find(L"[c=x|y]"), std::wstring::npos);
    EXPECT_EQ(dialog->getDetailsLabel()->getText(), report);
    EXPECT_EQ(dialog->getDetailsLabel()->getPlainText(), report);
    // The full report's first line is a fixed string the test pins.
    EXPECT_EQ(buildErrorReport(error).fullText.rfind(L"2.4.3\n", 0), 0u);
}

TEST_F(ErrorDialogTest, DetailsLinkOpensAndClosesTheReport)
{
    const ptr<ErrorDialog> dialog = open(Error(L"Failed."), false);
    const ptr<ExpandContainer>& details = dialog->getDetails();
    EXPECT_FALSE(details->isExpanded());
    // Collapsed, the details area takes no height.
    EXPECT_EQ(details->getSize().height, 0);
    EXPECT_EQ(dialog->getDetailsLink()->getLabel()->getText(), L"Show details");

    clickButton(*dialog->getDetailsLink());
    runFrames(*window, clock, 10);
    EXPECT_TRUE(details->isExpanded());
    EXPECT_EQ(dialog->getDetailsLink()->getLabel()->getText(), L"Hide details");
    // A short report makes the area only as tall as its text.
    EXPECT_GT(details->getSize().height, 0);
    // Expanded, the area fits the one-line report: taller than zero but under the 200 pixel cap
    // tested next.
    EXPECT_LT(details->getSize().height, 200);

    clickButton(*dialog->getDetailsLink());
    runFrames(*window, clock, 10);
    EXPECT_FALSE(details->isExpanded());
    EXPECT_EQ(details->getSize().height, 0);
    EXPECT_EQ(dialog->getDetailsLink()->getLabel()->getText(), L"Show details");
}

TEST_F(ErrorDialogTest, ALongReportScrollsInsideTwoHundredPixels)
{
    Error error(L"Failed.");
    // Forty entries make the report taller than 200 pixels; the area stops at 200 while its label
    // keeps its full height, so the text scrolls inside.
    for (int i = 0; i < 40; ++i)
        error.addEntry(L"Entry " + std::to_wstring(i), L"value");
    const ptr<ErrorDialog> dialog = open(error, false);
    clickButton(*dialog->getDetailsLink());
    runFrames(*window, clock, 10);
    EXPECT_EQ(dialog->getDetails()->getSize().height, 200);
    EXPECT_GT(dialog->getDetailsLabel()->getSize().height, 200);
}

TEST_F(ErrorDialogTest, CopyLinkPutsTheWholeReportOnTheClipboard)
{
    const Error error = Error(L"Failed.").withCause(Error(L"Because."));
    const ptr<ErrorDialog> dialog = open(error, false);
    clickButton(*dialog->getCopyLink());
    // The copy needs no expanded details: the clipboard gets the whole report, cause included.
    EXPECT_EQ(clipboard, buildErrorReport(error).fullText);
}

TEST_F(ErrorDialogTest, OnlyADismissibleErrorHasOkWhichClosesDialogAndOverlay)
{
    const ptr<ErrorDialog> fatal = open(Error(L"Catalogue failed."), true);
    // A fatal error has no Ok button, so the test closes it by removing its overlay before opening
    // the second dialog.
    EXPECT_FALSE(fatal->getOkButton());
    fatal->getParent()->removeFromParent();
    runFrames(*window, clock, 1);

    // Counted once the fatal overlay is gone, so opening must add exactly one child and Ok must
    // bring the count back.
    const std::size_t before = ui->getRoot()->getChildren().size();
    const ptr<ErrorDialog> dialog = open(Error(L"Please reauthorize your installer."), false);
    ASSERT_TRUE(dialog->getOkButton());
    EXPECT_EQ(dialog->getOkButton()->getLabel()->getText(), L"Ok");
    EXPECT_EQ(ui->getRoot()->getChildren().size(), before + 1);
    clickButton(*dialog->getOkButton());
    // The overlay fades out before it goes.
    runFrames(*window, clock, 10);
    EXPECT_FALSE(dialog->getParent());
    EXPECT_EQ(ui->getRoot()->getChildren().size(), before);
}

} // namespace
