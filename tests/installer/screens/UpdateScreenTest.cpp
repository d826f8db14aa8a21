// The update screen's rows, notes, choice and setting, on a catalogue and an
// installed engine laid out in the process's temporary root. The controller
// is absent here: what it is asked is tested with it, in UpdateScreenSwitchTest.

#include "common/screens/UpdateScreen.h"

#include "common/engine/Configuration.h"
#include "common/engine/PluginRepository.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/ReleaseInfoItem.h"
#include "common/screens/VersionItem.h"
#include "common/screens/WarningContainer.h"
#include "common/system/FileWatcher.h"
#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/PathLayout.h"
#include "common/system/SettingsFile.h"
#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include "installer/support/DemoRelease.h"
#include "installer/support/PackageFixtures.h"
#include "installer/support/ScreenDriving.h"
#include "support/ChildProcess.h"
#include "support/MainLoop.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Builds an UpdateScreen with no controller over a PluginRepository loaded from a catalogue
// written to a scratch folder, in an offscreen window driven by clicks and pumps. An installed
// engine is faked by writing engineFile(version) at the engine path, and the preview setting lives
// in installer.conf. The constructor deletes both, so each test starts with nothing installed and
// previews hidden unless it sets them. Helpers return empty text for hidden parts: shownRows()
// lists visible rows with a star on the chosen one, actionShown() gives the action button, and
// noteShown() gives the version note.
constexpr std::uint32_t v1_0_0 = 0x10000;
constexpr std::uint32_t v2_0_0 = 0x20000;
// Each version part below the major takes one byte, so 0x20100 is the row labelled 2.1.0. The
// catalogues write the same values in decimal, for example 131328 for 2.1.0 and 131584 for 2.2.0.
constexpr std::uint32_t v2_1_0 = 0x20100;

// Every release lists these same two products, so no release lacks an installed product and the
// missing-products warning stays closed.
const std::string products = R"("plugins": [
     {"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core.zip", "formats": ["tessaline"]},
     {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp.zip", "formats": ["vst3"]}])";

// Newest first, as the service lists them; 2.1.0's and 1.0.0's time stamps lie beyond any calendar.
const std::string withPreview = R"({"releases": [
  {"version": 131584, "date": 1700000000, "preview": true, "notes": "Preview notes", )"
    + products + R"(},
  {"version": 131328, "date": 1000000000000, "notes": "* Faster", )"
    + products + R"(},
  {"version": 131072, "date": 1614816000, "notes": "", )"
    + products + R"(},
  {"version": 65536, "date": -1000000000000, "notes": "", )"
    + products + "}]}";

const std::string withoutPreview = R"({"releases": [
  {"version": 131072, "date": 0, "notes": "", )"
    + products + R"(},
  {"version": 65536, "date": 0, "notes": "", )"
    + products + "}]}";

// One preview and no stable release: no row can be called latest, and every row is hidden while
// previews are.
const std::string previewsOnly = R"({"releases": [
  {"version": 131584, "date": 0, "preview": true, "notes": "", )"
    + products + "}]}";

class UpdateScreenTest : public testing::Test {
protected:
    UpdateScreenTest()
    {
        // The setting is written there also when no engine is.
        fs::create_directories(PathLayout::get().dataFolder);
        fs::remove(settingsPath());
        fs::remove(enginePath());
    }

    // The screen is taken off the UI root while the window and UI members still exist. The file
    // watcher is stopped in case a test started it.
    ~UpdateScreenTest() override
    {
        if (screen)
            screen->removeFromParent();
        stopFileWatcherService();
    }

    static fs::path settingsPath() { return fs::path(PathLayout::get().dataFolder) / "installer.conf"; }
    static fs::path enginePath() { return fs::path(PathLayout::get().dataFolder) / "Tess.core_64"; }

    static void installEngine(std::uint32_t version) { writeFile(enginePath(), engineFile(version)); }

    // Tests that need an engine call installEngine() before this. The repository is reloaded with
    // an immediate executor, and the pump lays out the screen before any row is clicked.
    void open(const std::string& catalogue = withPreview)
    {
        writeFile(catalogueFolder / "index.json", catalogue);
        repository = makePtr<PluginRepository>(makePtr<PreparedDataLoader>(catalogueFolder), makePtr<Configuration>(),
            makePtr<Session>(), makePtr<ImmediateTaskExecutor>(), makePtr<ErrorHandler>());
        ASSERT_TRUE(repository->reload());
        screen = makePtr<UpdateScreen>(nullptr, repository, nullptr);
        screen->setMargin(0);
        ui->getRoot()->addChild(screen);
        window->pump();
    }

    // Each visible row's text, "*" marking the chosen one.
    std::vector<std::wstring> shownRows() const
    {
        std::vector<std::wstring> shown;
        for (const ptr<VersionItem>& row : screen->getRows()) {
            if (row->isVisible())
                shown.push_back((row->isSelected() ? L"*" : L"") + row->getLabel()->getText());
        }
        return shown;
    }

    void click(const ptr<UIComponent>& component)
    {
        const Rect bounds = component->getWindowRect();
        ui->mouseMove((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
        ui->mouseDown(MouseButton::left);
        ui->mouseUp(MouseButton::left);
        window->pump();
    }

    // Also searches hidden rows, so a preview row can be checked while previews are hidden. An
    // unknown version throws, which gtest reports as a failed test.
    const ptr<VersionItem>& row(std::uint32_t version) const
    {
        for (const ptr<VersionItem>& each : screen->getRows()) {
            if (each->getRelease().version == version)
                return each;
        }
        throw std::logic_error("no such row");
    }

    std::wstring actionShown() const
    {
        return screen->getButtonBar()->isVisible() ? screen->getActionButton()->getLabel()->getText() : L"";
    }

    std::wstring noteShown() const
    {
        return screen->getVersionNote()->isExpanded() ? screen->getVersionNote()->getLabel()->getText() : L"";
    }

    // Declared before ui and window, so it is built before them and destroyed after them.
    StaticWindowScope staticWindow;
    const fs::path catalogueFolder = makeScratchFolder("update-catalogue");
    ptr<PluginRepository> repository;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window = OffscreenWindow::create(ui, Size { 1425, 900 });
    ptr<UpdateScreen> screen;
};

TEST_F(UpdateScreenTest, WithNothingInstalledTheNewestStableReleaseIsChosen)
{
    open();
    EXPECT_EQ(shownRows(), (std::vector<std::wstring> { L"*2.1.0 - Latest", L"2.0.0", L"1.0.0" }));
    // The preview row exists while hidden; shownRows() simply leaves it out.
    EXPECT_EQ(row(0x20200)->getLabel()->getText(), L"2.2.0 - Preview");
    EXPECT_FALSE(screen->getNoPreviewsLabel()->isVisible());
    EXPECT_EQ(actionShown(), L"Update");
    // With nothing installed, choosing a 2.x release shows the note about version 2.
    EXPECT_NE(noteShown().find(L"Version 2 introduces many new features"), std::wstring::npos);
    EXPECT_FALSE(screen->getMissingProductsWarning()->isExpanded());
    EXPECT_EQ(screen->getPreviewCheckbox()->getIconName(), L"icons/checkbox_unchecked.vec");

    // One block per row; the chosen release's is highlighted; dates beyond the calendar are blank.
    const auto& blocks = screen->getNoteBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    const std::vector<std::wstring> dates { L"2023-11-14", L"", L"2021-03-04", L"" };
    // Blocks follow the catalogue order. Block 0 belongs to the hidden preview, so block 1 is
    // 2.1.0's, the chosen release's.
    const std::vector<bool> visible { false, true, true, true };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i]->getDate()->getText(), dates[i]) << i;
        EXPECT_EQ(blocks[i]->isVisible(), visible[i]) << i;
        EXPECT_EQ(blocks[i]->isHighlighted(), i == 1) << i;
    }
}

TEST_F(UpdateScreenTest, SuffixesFollowTheInstalledReleaseAndTheSetting)
{
    installEngine(v2_1_0);
    open();
    // The installed release is also the default choice, and choosing it offers neither an action
    // nor a note.
    EXPECT_EQ(shownRows(), (std::vector<std::wstring> { L"*2.1.0 - Latest - Installed", L"2.0.0", L"1.0.0" }));
    EXPECT_FALSE(screen->getButtonBar()->isVisible());
    EXPECT_EQ(noteShown(), L"");

    // Showing previews moves the default choice to the preview and relabels 2.1.0 as Latest
    // Stable. It also writes the setting to the file read back below.
    screen->togglePreviewVersions();
    window->pump();
    EXPECT_EQ(shownRows(),
        (std::vector<std::wstring> { L"*2.2.0 - Preview", L"2.1.0 - Latest Stable - Installed", L"2.0.0", L"1.0.0" }));
    EXPECT_EQ(actionShown(), L"Update");
    EXPECT_EQ(screen->getPreviewCheckbox()->getIconName(), L"icons/checkbox_checked.vec");
    EXPECT_TRUE(SettingsFile(L"installer").getBool(L"showPreviewVersions", false));
}

TEST_F(UpdateScreenTest, AnOlderReleaseIsADowngradeAndTheInstalledOneOffersNothing)
{
    installEngine(v2_0_0);
    open();
    // With 2.0.0 installed, an older row gives Downgrade. The installed row can be selected but
    // offers nothing, and a newer row gives Update.
    click(row(v1_0_0));
    EXPECT_EQ(shownRows(), (std::vector<std::wstring> { L"2.1.0 - Latest", L"2.0.0 - Installed", L"*1.0.0" }));
    EXPECT_EQ(actionShown(), L"Downgrade");
    click(row(v2_0_0));
    EXPECT_TRUE(row(v2_0_0)->isSelected());
    EXPECT_EQ(actionShown(), L"");
    click(row(v2_1_0));
    EXPECT_EQ(actionShown(), L"Update");
    // 2.x is installed already.
    EXPECT_EQ(noteShown(), L"");
}

TEST_F(UpdateScreenTest, TheVersionNoteShowsOnTheWayFrom1To2)
{
    // The note shows only for a 2.x choice over an installed 1.0.0: the default 2.1.0 and 2.0.0
    // show it, 1.0.0 does not.
    installEngine(v1_0_0);
    open();
    EXPECT_NE(noteShown(), L"");
    click(row(v1_0_0));
    EXPECT_EQ(noteShown(), L"");
    click(row(v2_0_0));
    EXPECT_NE(noteShown(), L"");
}

TEST_F(UpdateScreenTest, ShowingPreviewsMovesOnlyTheDefaultChoice)
{
    open();
    screen->togglePreviewVersions();
    window->pump();
    // Nothing was clicked, so the choice was a default one and follows the toggle to the topmost
    // row.
    EXPECT_TRUE(row(0x20200)->isSelected());
    // Hiding them again moves a chosen preview back to the newest stable release.
    screen->togglePreviewVersions();
    window->pump();
    EXPECT_EQ(shownRows(), (std::vector<std::wstring> { L"*2.1.0 - Latest", L"2.0.0", L"1.0.0" }));

    // A clicked row is a choice the toggle keeps.
    click(row(v2_0_0));
    screen->togglePreviewVersions();
    window->pump();
    EXPECT_TRUE(row(v2_0_0)->isSelected());
    EXPECT_FALSE(row(0x20200)->isSelected());
}

TEST_F(UpdateScreenTest, ACatalogueWithoutPreviewsSaysSoWhilePreviewsAreShown)
{
    open(withoutPreview);
    EXPECT_FALSE(screen->getNoPreviewsLabel()->isVisible());
    screen->togglePreviewVersions();
    window->pump();
    EXPECT_TRUE(screen->getNoPreviewsLabel()->isVisible());
    EXPECT_EQ(screen->getNoPreviewsLabel()->getText(), L"No previews available.");
    // Showing previews labels the newest stable release Latest Stable even when the catalogue has
    // no preview.
    EXPECT_EQ(shownRows(), (std::vector<std::wstring> { L"*2.0.0 - Latest Stable", L"1.0.0" }));
    screen->togglePreviewVersions();
    window->pump();
    EXPECT_FALSE(screen->getNoPreviewsLabel()->isVisible());
}

struct PreviewsOnlyCase {
    // Version written as the installed engine; 0 means no engine file is written.
    std::uint32_t installed;
    // With previews shown.
    std::wstring row;
    // Empty when no action is offered.
    std::wstring action;
};

// gtest uses this to name each parameter in its output, showing only the installed version in hex.
void PrintTo(const PreviewsOnlyCase& c, std::ostream* out)
{
    *out << "installed 0x" << std::hex << c.installed;
}

class UpdateScreenPreviewsOnlyTest : public UpdateScreenTest, public testing::WithParamInterface<PreviewsOnlyCase> { };

// While previews are hidden no row is chosen, and no button offers to switch to nothing.
TEST_P(UpdateScreenPreviewsOnlyTest, ACatalogueOfPreviewsAloneHasNoLatestRelease)
{
    if (GetParam().installed != 0)
        installEngine(GetParam().installed);
    open(previewsOnly);
    EXPECT_TRUE(shownRows().empty());
    EXPECT_EQ(actionShown(), L"");
    screen->togglePreviewVersions();
    window->pump();
    EXPECT_EQ(shownRows(), std::vector<std::wstring> { GetParam().row });
    EXPECT_EQ(actionShown(), GetParam().action);
}

// With nothing or 1.0.0 installed, the preview offers Update. With the preview itself installed it
// offers nothing. With 0x30000, newer than every catalogue release, it offers Downgrade.
INSTANTIATE_TEST_SUITE_P(Installed, UpdateScreenPreviewsOnlyTest,
    testing::Values(PreviewsOnlyCase { 0, L"*2.2.0 - Preview", L"Update" },
        PreviewsOnlyCase { v1_0_0, L"*2.2.0 - Preview", L"Update" },
        PreviewsOnlyCase { 0x20200, L"*2.2.0 - Preview - Installed", L"" },
        PreviewsOnlyCase { 0x30000, L"*2.2.0 - Preview", L"Downgrade" }));

TEST_F(UpdateScreenTest, ASettingWrittenByAnotherProcessShowsThePreviews)
{
    // The watcher is started before the screen opens, so the screen can hear of the setting file
    // changing.
    startFileWatcherService();
    open();
    EXPECT_FALSE(row(0x20200)->isVisible());
    // sh -c takes the next argument as $0, so the quoted $0 in the script is the settings path.
    // The setting is written by a separate process.
    const int writer = startProgram(
        "/bin/sh", { "-c", R"(printf '{"showPreviewVersions": "true"}' > "$0")", settingsPath().string() });
    ASSERT_EQ(waitForExit(writer), 0);
    // The change arrives through the main loop, hence pumping with a limit of 5000 until the
    // preview row shows.
    ASSERT_TRUE(pumpUntil([&] { return row(0x20200)->isVisible(); }, 5000));
    window->pump();
    EXPECT_TRUE(screen->isShowingPreviews());
    EXPECT_EQ(screen->getPreviewCheckbox()->getIconName(), L"icons/checkbox_checked.vec");
    // Only the check box's own click gives the choice to the topmost row.
    EXPECT_EQ(
        shownRows(), (std::vector<std::wstring> { L"2.2.0 - Preview", L"*2.1.0 - Latest Stable", L"2.0.0", L"1.0.0" }));
}

} // namespace
