// The settings screen off screen: which buttons its bar offers as the user
// edits, checks folders, applies and asks for the full uninstall.

#include "common/screens/ConfigurationScreen.h"

#include "common/screens/ButtonBar.h"
#include "common/screens/FolderBrowseBox.h"
#include "common/screens/FormatConfiguration.h"
#include "common/ui/EditBox.h"
#include "common/ui/KeyEvent.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace vld;
using namespace vld::test;

namespace {

// The text the bar shows while it asks to confirm the full uninstall; bar() puts the bar's text
// first, so the uninstall test compares this against that first entry.
const std::wstring confirmation = L"This will permanently delete all Vostrelind files from this computer.";

// Each test gets a fresh UI and a 1200 by 900 off-screen window; open() must run before row(),
// message() or bar(), since they all read screen.
class ConfigurationScreenTest : public testing::Test {
protected:
    ConfigurationScreenTest() { window = OffscreenWindow::create(ui, Size { 1200, 900 }); }

    // Adds a new screen to the root and runs one frame, so layout and the bar's state are settled
    // before the test looks at anything.
    const ptr<ConfigurationScreen>& open(bool firstRun, const Configuration& configuration = Configuration())
    {
        screen = makePtr<ConfigurationScreen>(nullptr, configuration, firstRun);
        // done receives the configuration the screen hands out, so done.has_value() tells the
        // tests whether an apply went through.
        screen->done().connect(screen, [this](Configuration applied) { done = applied; });
        // As the controller shows it: filling the window.
        screen->setMargin(0);
        ui->getRoot()->addChild(screen);
        runFrames(*window, clock, 1);
        return screen;
    }

    // Rows by their format's display name.
    const ptr<FormatConfiguration>& row(const std::wstring& name) const
    {
        // Compares the check box caption exactly, so "VST2" finds only a row whose check box reads
        // just that.
        for (const ptr<FormatConfiguration>& candidate : screen->getRows()) {
            if (candidate->getCheckBox()->getText() == name)
                return candidate;
        }
        // Throws because a reference result has nothing to refer to; gtest reports the exception
        // as a failure of the running test.
        throw std::runtime_error("no such row");
    }

    void click(const ptr<TextButton>& button)
    {
        // One frame after the click lets the screen update the bar's text and its buttons' states
        // before the next check.
        clickButton(*button);
        runFrames(*window, clock, 1);
    }

    void typeFolder(const std::wstring& name, const std::wstring& folder)
    {
        // setPath changes the box without keystrokes or focus; the frame after it lets the bar
        // catch up with the new folder.
        row(name)->getFolderBox()->setPath(folder);
        runFrames(*window, clock, 1);
    }

    // Empty also for a row without a folder chooser, which has no message line.
    std::wstring message(const std::wstring& name) const
    {
        const ptr<Label>& line = row(name)->getErrorLine();
        // A row with no error line, or with a hidden one, yields an empty string, so rows with and
        // without a chooser compare alike.
        return line && line->isVisible() ? line->getText() : L"";
    }

    // What the bar offers: its text and its buttons that take room, with "!" for a disabled one.
    std::vector<std::wstring> bar() const
    {
        // A collapsed bar is reported as the single entry "(no bar)", which differs from a shown
        // bar with empty text, whose list starts with an empty string.
        if (!screen->getButtonBar()->isNotCollapsed())
            return { L"(no bar)" };
        std::vector<std::wstring> shown { screen->getButtonBar()->getText() };
        // The order is always Cancel, Confirm, Apply, whatever the layout; collapsed buttons are
        // left out and a disabled one gets "!" in front, so a disabled Apply reads "!Apply".
        for (const ptr<TextButton>& button :
            { screen->getCancelButton(), screen->getConfirmButton(), screen->getApplyButton() }) {
            if (button->isNotCollapsed())
                shown.push_back(button->isEnabled() ? button->getText() : L"!" + button->getText());
        }
        return shown;
    }

    // Time moves only through runFrames, so each call advances the screen by a known number of
    // frames.
    DrivenClock clock;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    ptr<ConfigurationScreen> screen;
    // Stays empty until the screen emits done, and is never reset between applies within one test.
    std::optional<Configuration> done;
};

// On first run Apply shows at once under empty bar text and the uninstall section is collapsed;
// unchecking VST3 keeps Apply in the bar but disabled.
TEST_F(ConfigurationScreenTest, FirstRunOffersApplyAndNoFullUninstall)
{
    open(true);
    EXPECT_FALSE(screen->getUninstallSection()->isNotCollapsed());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"", L"Apply" }));
    // Only the formats the user chooses have a row.
    ASSERT_EQ(screen->getRows().size(), 3u);

    click(row(L"VST3")->getCheckBox());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"", L"!Apply" })) << "nothing left to install";
}

// Later runs hide the bar until the edits differ from the opening configuration: checking a box
// and unchecking it again brings back "(no bar)".
TEST_F(ConfigurationScreenTest, LaterTheBarFollowsTheEdits)
{
    open(false);
    EXPECT_TRUE(screen->getUninstallSection()->isVisible());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"(no bar)" }));

    click(row(L"AAX")->getCheckBox());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"", L"Apply" }));
    click(row(L"AAX")->getCheckBox());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"(no bar)" }));

    click(row(L"VST3")->getCheckBox());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"", L"!Apply" }));
    click(row(L"VST3")->getCheckBox());

    // A folder typed for a format that ends up off again changes nothing.
    click(row(L"VST2")->getCheckBox());
    // The folder is typed only after VST2 is switched on; switching it off again returns the bar
    // to "(no bar)", so a folder for a format that is off does not count as an edit.
    typeFolder(L"VST2", L"/opt/vst");
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"", L"Apply" }));
    click(row(L"VST2")->getCheckBox());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"(no bar)" }));
}

// One row of the folder table: name labels the generated test, typed goes into the VST2 box,
// message is the error expected under it (empty when apply should pass), and stored is the folder
// expected back.
struct FolderCase {
    const char* name;
    std::wstring typed;
    std::wstring message;
    std::wstring stored;
};

class ApplyFolder : public ConfigurationScreenTest, public testing::WithParamInterface<FolderCase> { };

// Turns VST2 on, types the case's folder and presses Apply; done must be set exactly when no
// message shows.
TEST_P(ApplyFolder, AppliesOnlyValidFolders)
{
    const FolderCase& c = GetParam();
    open(false);
    click(row(L"VST2")->getCheckBox());
    typeFolder(L"VST2", c.typed);
    click(screen->getApplyButton());

    EXPECT_EQ(message(L"VST2"), c.message);
    EXPECT_TRUE(screen->getEditedConfiguration().stored);
    ASSERT_EQ(done.has_value(), c.message.empty());
    if (!done)
        return;
    EXPECT_TRUE(done->stored);
    const FormatSetting* vst2 = done->findFormat(0);
    ASSERT_TRUE(vst2);
    EXPECT_TRUE(vst2->enabled);
    EXPECT_EQ(vst2->folder, c.stored);
    // The applied configuration has as many format settings as a default one, so applying neither
    // adds nor drops settings.
    EXPECT_EQ(done->formatSettings.size(), Configuration().formatSettings.size());
}

// The trailing blank case shows that an accepted folder is stored trimmed: "/opt/vst " comes back
// as "/opt/vst" with no message. The lambda names each instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(Table, ApplyFolder,
    testing::Values(FolderCase { "relative", L"vst", L"The installation folder cannot be a relative path.", L"" },
        FolderCase { "root", L"/", L"Cannot install into root folder.", L"" },
        FolderCase { "trailingBlank", L"/opt/vst ", L"", L"/opt/vst" }),
    [](const auto& info) { return info.param.name; });

// Only the VST2 row of the standard table has a folder chooser; the AAX row
// gets one here, so that a failing row stands before another one.
TEST_F(ConfigurationScreenTest, EveryRowShowsItsMessageWhenOneFails)
{
    // The setting at index 2 loses its default folder, which gives the AAX row a chooser;
    // findFormat(4) later reads that folder back.
    Configuration configuration;
    configuration.setFormatPath(0, L"/opt/vst");
    configuration.formatSettings.at(2).hasDefaultFolder = false;
    open(false, configuration);
    // VST2 emptied and AAX given a relative folder make two rows fail in one apply; a message is
    // expected under each, and none under VST3.
    typeFolder(L"VST2", L"");
    click(row(L"AAX")->getCheckBox());
    typeFolder(L"AAX", L"aax");
    click(screen->getApplyButton());
    EXPECT_FALSE(done);
    EXPECT_EQ(message(L"VST2"), L"Installation folder cannot be empty.");
    EXPECT_EQ(message(L"VST3"), L"");
    EXPECT_EQ(message(L"AAX"), L"The installation folder cannot be a relative path.");

    // Mending one row leaves the other's message in place.
    typeFolder(L"AAX", L"/opt/aax");
    click(screen->getApplyButton());
    EXPECT_FALSE(done);
    EXPECT_EQ(message(L"VST2"), L"Installation folder cannot be empty.");
    EXPECT_EQ(message(L"AAX"), L"");

    // Once both folders pass, the apply goes through and VST2's message clears with it.
    typeFolder(L"VST2", L"/opt/vst");
    click(screen->getApplyButton());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->findFormat(4)->folder, L"/opt/aax");
    EXPECT_EQ(message(L"VST2"), L"");
}

// Enter in a folder box runs the same folder check as Apply: a bad folder keeps focus in the box
// under its message, while a good one moves focus to the screen, yet done stays empty.
TEST_F(ConfigurationScreenTest, EnterChecksTheFoldersAndLeavesTheBoxWithoutApplying)
{
    open(false);
    click(row(L"VST2")->getCheckBox());
    typeFolder(L"VST2", L"vst");
    // Focus is set by hand because typeFolder fills the box without focusing it.
    ui->setFocus(row(L"VST2")->getFolderBox()->getEditBox());
    ui->keyDown(KeyCode::enter);
    EXPECT_EQ(message(L"VST2"), L"The installation folder cannot be a relative path.");
    EXPECT_TRUE(row(L"VST2")->getFolderBox()->getEditBox()->hasFocus());

    typeFolder(L"VST2", L"/opt/vst");
    ui->setFocus(row(L"VST2")->getFolderBox()->getEditBox());
    ui->keyDown(KeyCode::enter);
    EXPECT_EQ(ui->getFocus(), screen);
    EXPECT_FALSE(done);
}

// The uninstall button turns the bar into a question with the confirmation text, Cancel and
// Confirm; Cancel, or a press in the page, puts the bar away.
TEST_F(ConfigurationScreenTest, TheFullUninstallIsConfirmedInTheBar)
{
    open(false);
    click(screen->getUninstallButton());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { confirmation, L"Cancel", L"Confirm" }));
    click(screen->getCancelButton());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"(no bar)" }));

    // A press anywhere in the page ends the question too.
    click(screen->getUninstallButton());
    // The press lands 10 pixels inside the top left corner of the scroller's window rectangle,
    // which puts it in the page and not in the bar; the frame after the mouse events lets the bar
    // update.
    const Rect page = screen->getScroller()->getWindowRect();
    ui->mouseMove(page.left + 10, page.top + 10);
    ui->mouseDown(MouseButton::left);
    ui->mouseUp(MouseButton::left);
    runFrames(*window, clock, 1);
    EXPECT_EQ(bar(), (std::vector<std::wstring> { L"(no bar)" }));

    // Without a controller, confirming only keeps the question up.
    click(screen->getUninstallButton());
    // open() builds the screen with nullptr as its first argument.
    click(screen->getConfirmButton());
    EXPECT_EQ(bar(), (std::vector<std::wstring> { confirmation, L"Cancel", L"Confirm" }));
}

} // namespace
