// The data folder's clean-up at the end of a full uninstall: which entries go,
// what stays, names from the catalogue that would lead out of the folder, and
// a deletion that fails.

#include "common/engine/TrashVostrelindTask.h"

#include "common/engine/PluginRepository.h"
#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"

#include "installer/support/AsNobody.h"
#include "installer/support/PackageFixtures.h"
#include "support/LogCapture.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Wraps the given plugin objects in a catalogue with one release.
std::string catalogueOf(const std::string& plugins)
{
    return R"({"releases": [{"version": 65536, "date": 0, "notes": "", "plugins": [)" + plugins + "]}]}";
}

// Verb's id and file name differ, so the expected deletions (verb.conf, verb.midi.conf,
// VerbFile.conf) show that settings are found by both, while Verb.conf, named like its display
// name, is kept.
const std::string twoProducts = catalogueOf(
    R"({"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp.zip", "formats": ["vst3"]},
       {"id": "verb", "displayName": "Verb", "fileName": "VerbFile", "packageWindows": "verb.zip", "formats": ["vst3"]})");

// Entries under subfolders are laid as files inside them; because remaining() lists only the top
// level, a passing test shows that each of these whole folders went. Both spellings of
// vostreLind.conf are expected to go.
const std::vector<std::string> knownEntries { "banks/Some.bank", "cache/comp.zip", "dependencies/runtime/lib.so",
    "presets/comp/Factory", "tmp/x", "affiliate", "browsers.conf", "index.json", "installer.old", "installer.update",
    "installer.update.meta", "installer.update.part", "vostreLind.conf", "VOSTRELIND.CONF", "installer.conf", "session",
    "sync.stamp", "comp.conf", "comp.midi.conf", "Comp.conf", "verb.conf", "verb.midi.conf", "VerbFile.conf" };

// What the program and other software keep there, which the clean-up leaves alone.
const std::vector<std::string> keptEntries { "vostreLind.log", "Vostrelind Installer.exe", "colors.conf", "Verb.conf",
    "notes.txt" };

// A task queued ahead of the clean-up, ended the way a test wants.
class EndedTask : public InstallerTask {
public:
    explicit EndedTask(TaskState outcome)
        : outcome(outcome)
    {
        // Runs as soon as it is built, so it is already in its final state when set as a
        // prerequisite.
        runToCompletion();
    }
    float getProgress() const override { return 0; }
    std::wstring getDescription() const override { return {}; }

protected:
    TaskState doRun() override { return outcome; }

private:
    TaskState outcome;
};

class TrashVostrelindTaskTest : public testing::Test {
protected:
    // The task works on the layout's real data folder, not a scratch copy, so each test starts
    // from an empty one and the destructor removes it again.
    TrashVostrelindTaskTest()
    {
        fs::remove_all(dataFolder);
        fs::create_directories(dataFolder);
    }
    ~TrashVostrelindTaskTest() override { fs::remove_all(dataFolder); }

    // Renamed: the products' ids and file names, in catalogue order, changed after loading.
    ptr<TrashVostrelindTask> makeTask(
        const std::string& catalogue, const std::vector<std::pair<std::wstring, std::wstring>>& renamed = {})
    {
        writeFile(catalogueFolder / "index.json", catalogue);
        const auto repository = makePtr<PluginRepository>(makePtr<PreparedDataLoader>(catalogueFolder),
            makePtr<Configuration>(), makePtr<Session>(), makePtr<ImmediateTaskExecutor>(), makePtr<ErrorHandler>());
        EXPECT_TRUE(repository->reload());
        // Renames apply by index after reload(), so the checks made while loading never see them;
        // std::tie assigns the id and then the file name.
        for (std::size_t i = 0; i < renamed.size() && i < repository->getPlugins().size(); ++i)
            std::tie(repository->getPlugins()[i]->id, repository->getPlugins()[i]->fileName) = renamed[i];
        return makePtr<TrashVostrelindTask>(makeDeclinedCommandClient(), repository);
    }

    void lay(const std::vector<std::string>& entries)
    {
        for (const std::string& entry : entries)
            writeFile(dataFolder / entry, "x");
    }

    // Sorted top-level names, so comparisons do not depend on directory order.
    std::vector<std::string> remaining() const
    {
        std::vector<std::string> names;
        for (fs::directory_iterator entry(dataFolder), end; entry != end; ++entry)
            names.push_back(entry->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const fs::path dataFolder = PathLayout::get().dataFolder;
    const fs::path catalogueFolder = makeScratchFolder("trash-catalogue");
};

TEST_F(TrashVostrelindTaskTest, DeletesTheKnownEntriesAndEachProductsSettingsAndNothingElse)
{
    lay(knownEntries);
    lay(keptEntries);
    const ptr<TrashVostrelindTask> task = makeTask(twoProducts);
    // The folder itself must survive; only its contents go.
    EXPECT_EQ(task->getDescription(), L"Trashing Vostrelind data folder...");
    task->runToCompletion();

    EXPECT_EQ(task->getState(), TaskState::Succeeded);
    std::vector<std::string> kept = keptEntries;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(remaining(), kept);
    EXPECT_TRUE(fs::is_directory(dataFolder));
}

TEST_F(TrashVostrelindTaskTest, NothingIsDeletedUnlessEveryTaskBeforeItSucceeded)
{
    lay(knownEntries);
    // A failed or cancelled prerequisite cancels the task, even with a succeeded one beside it,
    // and each entry stays in place.
    for (const TaskState outcome : { TaskState::Failed, TaskState::Cancelled }) {
        const ptr<TrashVostrelindTask> task = makeTask(twoProducts);
        task->setPrerequisites({ makePtr<EndedTask>(TaskState::Succeeded), makePtr<EndedTask>(outcome) });
        task->runToCompletion();
        EXPECT_EQ(task->getState(), TaskState::Cancelled);
        EXPECT_EQ(remaining().size(), knownEntries.size());
    }
    // With every prerequisite succeeded, all the known entries go.
    const ptr<TrashVostrelindTask> task = makeTask(twoProducts);
    task->setPrerequisites({ makePtr<EndedTask>(TaskState::Succeeded) });
    task->runToCompletion();
    EXPECT_EQ(task->getState(), TaskState::Succeeded);
    EXPECT_TRUE(remaining().empty());
}

TEST_F(TrashVostrelindTaskTest, MissingEntriesAreNoFailure)
{
    // An empty folder gives nothing to delete and still counts as success.
    const ptr<TrashVostrelindTask> task = makeTask(twoProducts);
    task->runToCompletion();
    EXPECT_EQ(task->getState(), TaskState::Succeeded);
    EXPECT_TRUE(remaining().empty());
}

TEST_F(TrashVostrelindTaskTest, NamesThatLeadOutOfTheDataFolderAreSkippedWithAWarning)
{
    // Each of these, joined to the data folder, would name a file outside it.
    const fs::path outside = dataFolder.parent_path();
    const std::vector<std::string> victims { "x.conf", "x.midi.conf", "y.conf" };
    for (const std::string& victim : victims)
        writeFile(outside / victim, "not ours");
    // Deleted only through the plain id "comp"; comp's renamed file name "../y" must not stop
    // that.
    writeFile(dataFolder / "comp.conf", "x");
    // The catalogue drops a product named like this as it loads...
    const ptr<TrashVostrelindTask> task = makeTask(
        catalogueOf(
            R"({"id": "../../x", "displayName": "X", "fileName": "X", "packageWindows": "x.zip", "formats": ["vst3"]},
           {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp.zip", "formats": ["vst3"]},
           {"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb.zip", "formats": ["vst3"]})"),
        // ...and the task never trusts that a product's names stayed plain since.
        { { L"comp", L"../y" }, { L"../x", L"Verb" } });
    LogCapture log;
    task->runToCompletion();

    EXPECT_EQ(task->getState(), TaskState::Succeeded);
    for (const std::string& victim : victims)
        EXPECT_TRUE(fs::exists(outside / victim)) << victim;
    EXPECT_FALSE(fs::exists(dataFolder / "comp.conf")) << "the plain id of a product still counts";
    const std::vector<std::wstring> warnings = log.warnings();
    // One warning for comp's file name and one for verb's id.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                  [](const std::wstring& line) { return line.starts_with(L"Not deleting the settings of product"); }),
        2);
    // The victims lie outside the data folder, so the fixture's destructor would not remove them.
    for (const std::string& victim : victims)
        fs::remove(outside / victim);
}

TEST_F(TrashVostrelindTaskTest, AFailedDeletionIsReportedWithItsPathAfterTheOthers)
{
    // Only root can act as another user through AsNobody, so other runs skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a user without rights";
    lay(knownEntries);
    // The data folder is opened to everyone but cache is closed, so the unprivileged run can
    // remove every entry except cache.
    openToEveryone(dataFolder);
    closeToEveryone(dataFolder / "cache");
    const ptr<TrashVostrelindTask> task = makeTask(twoProducts);
    LogCapture log;
    {
        // Scoped so the test's own rights return before the checks and the fixture's clean-up.
        AsNobody nobody;
        task->runToCompletion();
    }

    EXPECT_EQ(task->getState(), TaskState::Failed);
    // The other deletions still happen; only the failing entry is left.
    EXPECT_EQ(remaining(), std::vector<std::string> { "cache" });
    const Error& error = task->getError();
    EXPECT_EQ(error.getMessage(), L"Some files could not be removed.");
    const ErrorContext& entries = error.getEntries();
    // The failing path is attached to the error under the "Paths" key.
    EXPECT_NE(std::find(entries.begin(), entries.end(), ErrorEntry { L"Paths", (dataFolder / "cache").wstring() }),
        entries.end());
    const std::vector<std::wstring> warnings = log.warnings();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::wstring& line) {
        return line.find(L"Failed to delete Vostrelind data folder.") != std::wstring::npos;
    }));
}

} // namespace
