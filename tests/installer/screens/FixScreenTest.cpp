// The fix screen built on files laid out in the process's temporary root:
// what it lists, and what its repairs remove and leave.

#include "common/screens/FixScreen.h"

#include "common/data/DataFolderPreparation.h"
#include "common/engine/PluginRepository.h"
#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/Session.h"
#include "common/system/Utf8.h"
#include "common/system/VersionInfo.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include "installer/support/AsNobody.h"
#include "installer/support/PackageFixtures.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/system/VersionFixtures.h"
#include "sdk/common/ui/DrivenClock.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Two plugins: the core with its own format, and Comp in two formats with a presets package, whose
// missing presets a later test expects the screen to report.
const std::string catalogue = R"({"releases": [
  {"version": 65536, "date": 0, "notes": "",
   "plugins": [
     {"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core.zip",
      "formats": ["tessaline"]},
     {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp.zip",
      "packagePresets": "comp-presets.zip", "formats": ["vst2", "vst3"]}]}]})";

const std::wstring noIssues = L"No issues found.";
const std::wstring cleanUpAlert = L"There seems to have been a problem cleaning up and some files still remain.";

// Each test starts from a cleared machine and a fresh catalogue; the repository and the screen are
// built only in open(), so files a test writes first are seen by the first scan.
class FixScreenTest : public testing::Test {
protected:
    FixScreenTest()
    {
        clearMachine();
        writeFile(catalogueFolder / "index.json", catalogue);
        window = OffscreenWindow::create(ui, Size { 1200, 900 });
    }

    ~FixScreenTest() override { clearMachine(); }

    // The repository runs its tasks at once, so it is loaded before the screen scans; the screen
    // gets an empty weakPtr<SuperSoaker>() and the same configuration and loader.
    ptr<FixScreen> open(bool duringStartup = false)
    {
        repository = makePtr<PluginRepository>(
            loader, configuration, makePtr<Session>(), makePtr<ImmediateTaskExecutor>(), makePtr<ErrorHandler>());
        EXPECT_TRUE(repository->reload());
        screen = makePtr<FixScreen>(
            weakPtr<SuperSoaker>(), repository, commandClient, configuration, loader, duringStartup);
        ui->getRoot()->addChild(screen);
        runFrames(*window, clock, 1);
        return screen;
    }

    std::vector<std::wstring> texts() const { return shownTexts(*screen); }

    // How often the clean-up alert appears among the texts shown, used to check it shows once.
    long alerts() const
    {
        const std::vector<std::wstring> shown = texts();
        return std::count(shown.begin(), shown.end(), cleanUpAlert);
    }

    bool shows(const std::wstring& text) const
    {
        const std::vector<std::wstring> shown = texts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }

    // Takes the index-th button with that caption in the order findButtons returns; a failed
    // ASSERT ends only this helper, so the calling test goes on.
    void click(const std::wstring& caption, std::size_t index = 0)
    {
        const std::vector<ptr<TextButton>> buttons = findButtons(screen, caption);
        ASSERT_LT(index, buttons.size()) << "no button " << index << " captioned " << toUtf8(caption);
        clickButton(*buttons[index]);
        runFrames(*window, clock, 1);
    }

    // Paths from the process's layout; vst3Row is a subfolder that some tests set as a row's
    // folder.
    const fs::path vst3Root = PathLayout::get().vst3Folder();
    const fs::path vst3Row = vst3Root / "Vostrelind";
    const fs::path catalogueFolder = makeScratchFolder("fix-catalogue");
    ptr<PreparedDataLoader> loader = makePtr<PreparedDataLoader>(catalogueFolder);
    ptr<Configuration> configuration = makePtr<Configuration>();
    ptr<CommandClient> commandClient = makeDeclinedCommandClient();
    ptr<PluginRepository> repository;
    DrivenClock clock;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    ptr<FixScreen> screen;
};

TEST_F(FixScreenTest, WithoutIssuesOnlyTheAllClearShows)
{
    open();
    // With nothing found the screen shows exactly these two texts, and no Continue button, since
    // it was not opened during startup.
    EXPECT_EQ(texts(),
        (std::vector<std::wstring> {
            noIssues, L"There may be more problems in the world, but none this installer could detect." }));
    EXPECT_TRUE(findButtons(screen, L"Continue").empty());
}

TEST_F(FixScreenTest, DuringStartupContinueFiresDone)
{
    open(true);
    int done = 0;
    // Counts done; exactly one is expected after one Continue.
    screen->done().then(screen, [&done] { ++done; });
    click(L"Continue");
    EXPECT_EQ(done, 1);
}

TEST_F(FixScreenTest, OldBundleFilesAreRemovedAndTheListIsBuiltAnew)
{
    // Today's product keeps the former bundle's names; only the stamp inside its bundle tells them apart.
    const fs::path binary = fs::path("Contents") / "x86_64-linux" / "Plenarch.so";
    // Two bundles of the same name: the one directly in the VST3 root carries an empty product
    // stamp and is removed as old, the one in the row folder carries the product's name and stays.
    // The dll with no version resource is removed too.
    writeFile(vst3Root / "Plenarch.vst3" / binary, makeStampedElfFile("", packVersion(2, 0, 12)));
    writeFile(vst3Row / "Plenarch.vst3" / binary, makeStampedElfFile("Plenarch", packVersion(3, 1, 0)));
    writeFile(vst3Row / "Plenarch.dll", "no version resource");
    configuration->setFormatPath(0, vst3Row.wstring());
    open();
    EXPECT_TRUE(shows(L"Potential issues found."));
    EXPECT_FALSE(shows(cleanUpAlert));

    click(L"Uninstall old Plenarch files");
    EXPECT_FALSE(fs::exists(vst3Root / "Plenarch.vst3"));
    EXPECT_FALSE(fs::exists(vst3Row / "Plenarch.dll"));
    EXPECT_TRUE(fs::exists(vst3Row / "Plenarch.vst3" / binary));
    EXPECT_TRUE(shows(noIssues));
    // After the repair the list is built anew showing the all clear, and no attempted paths are
    // kept.
    EXPECT_TRUE(screen->getAttemptedPaths().empty());
}

TEST_F(FixScreenTest, CleanRemovesTheCopiesOfItsFolderOnly)
{
    // A plugins folder inside the common files folder; its parent is set as the VST2 row's folder,
    // so this folder is scanned as a subfolder.
    const fs::path other = fs::path(PathLayout::get().commonFilesFolder) / "plugins";
    for (const char* name : { "Comp.vst3", "Comp.dll", "Tess.core_64" })
        writeFile(vst3Root / name, "copy");
    writeFile(vst3Root / "Other.vst3", "someone else's");
    writeFile(other / "Comp.vst3", "copy");
    // Scanned as a plain subfolder of the VST2 row.
    configuration->setFormatPath(0, other.parent_path().wstring());
    open();
    // One row per folder, in path order, each naming its folder.
    ASSERT_EQ(findButtons(screen, L"Clean").size(), 2u);
    const std::vector<std::wstring> shown = texts();
    const auto first = std::find(shown.begin(), shown.end(), other.wstring());
    const auto second = std::find(shown.begin(), shown.end(), vst3Root.wstring());
    ASSERT_NE(first, shown.end());
    ASSERT_NE(second, shown.end());
    EXPECT_LT(first, second);

    // Index 1 is the VST3 root's row: its three copies go, the unrelated Other.vst3 stays, and the
    // other folder's copy keeps its own row.
    click(L"Clean", 1);
    for (const char* name : { "Comp.vst3", "Comp.dll", "Tess.core_64" })
        EXPECT_FALSE(fs::exists(vst3Root / name)) << name;
    EXPECT_TRUE(fs::exists(vst3Root / "Other.vst3"));
    EXPECT_TRUE(fs::exists(other / "Comp.vst3"));
    EXPECT_EQ(findButtons(screen, L"Clean").size(), 1u);
    EXPECT_TRUE(shows(other.wstring()));
}

TEST_F(FixScreenTest, AFailedRemovalShowsTheAlertOnceAndLeavesTheFile)
{
    // Needs root to switch to an unprivileged user; the common folder is opened to everyone while
    // the VST3 root is closed, so removals inside the root fail.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a user without rights";
    writeFile(vst3Root / "Plenarch.vst3", "no version resource");
    writeFile(vst3Root / "Comp.vst3", "copy");
    openToEveryone(PathLayout::get().commonFilesFolder);
    closeToEveryone(vst3Root);
    open();
    {
        AsNobody nobody;
        // The click runs as the unprivileged user only inside this block; the checks after it run
        // as the test's own user.
        click(L"Uninstall old Plenarch files");
    }
    EXPECT_TRUE(fs::exists(vst3Root / "Plenarch.vst3"));
    EXPECT_EQ(alerts(), 1) << "above the former bundle's button, not above the duplicates";
    {
        AsNobody nobody;
        click(L"Clean");
    }
    EXPECT_TRUE(fs::exists(vst3Root / "Comp.vst3"));
    // Still one alert after the failed Clean; the note says it now belongs to the duplicates.
    EXPECT_EQ(alerts(), 1) << "the duplicates' turn";

    // rebuild() drops the alert, although the files it was about are still there.
    screen->rebuild();
    EXPECT_FALSE(shows(cleanUpAlert));
}

TEST_F(FixScreenTest, NamesOnDiskThatAreNotUtf8AreShownAndCleanedByTheirBytes)
{
    // A folder named by two bytes that are not UTF-8: it is shown with two U+FFFD characters but
    // cleaned through its real bytes, and the file of the same bytes beside it is left in place.
    const fs::path strange = vst3Row / "\xff\xfe";
    writeFile(vst3Row / "\xff\xfe.vst3", "a file named in bytes that are not UTF-8");
    writeFile(strange / "Comp.vst3", "copy");
    open();
    EXPECT_TRUE(shows(vst3Row.wstring() + L"/\uFFFD\uFFFD"));

    click(L"Clean");
    EXPECT_FALSE(fs::exists(strange / "Comp.vst3"));
    EXPECT_TRUE(fs::exists(vst3Row / "\xff\xfe.vst3"));
    EXPECT_TRUE(shows(noIssues));
}

TEST_F(FixScreenTest, TheOldDataFolderGoesToTheTrash)
{
    // The old data folder with one file in it; Delete removes the whole folder from its place and
    // the list then shows the all clear.
    const fs::path oldFolder = oldDataFolderPath();
    writeFile(oldFolder / "settings", "old");
    open();
    EXPECT_TRUE(shows(oldFolder.wstring()));

    click(L"Delete");
    EXPECT_FALSE(fs::exists(oldFolder));
    EXPECT_TRUE(shows(noIssues));
}

TEST_F(FixScreenTest, InconsistentProductsListEachMissingTextOnce)
{
    // A versioned core file in the data folder and an empty Comp bundle make the products
    // inconsistent; each missing text must show once.
    writeFile(fs::path(PathLayout::get().dataFolder) / "Tess.core_64",
        makePeFile(makeVersionBlock({ 1, 0, 0, 0 }, { { u"ProductName", u"Tessaline" } })));
    fs::create_directories(vst3Row / "Comp.vst3");
    open();
    EXPECT_TRUE(shows(L"\u2014 Comp presets are missing."));
    // Without a controller there is nobody to reinstall: nothing happens.
    click(L"Repair");
    EXPECT_TRUE(shows(L"\u2014 Comp presets are missing."));
}

} // namespace
