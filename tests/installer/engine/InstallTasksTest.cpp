/*
 * Exercises the installer's tasks against a per-test scratch root: format installs and removals,
 * presets, shared dependencies, and the task lists a repository builds from a catalogue. The
 * fixture lays a Configuration out under the root, gives it a loader that serves packages from
 * root/cache and records each request, and uses the command client from makeDeclinedCommandClient.
 * Each test writes a package and what is already installed, runs a task to completion, then checks
 * the state, the error chain, the logged warnings and the bytes, inode numbers and modes on disk.
 * Most suites are tables of named rows, and rows that must plant files as another account skip
 * unless run as root.
 */
#include "common/engine/DependencyInstallationTask.h"
#include "common/engine/PlaceRights.h"
#include "common/engine/PluginInstallationTask.h"
#include "common/engine/PluginRepository.h"
#include "common/engine/PluginUninstallationTask.h"
#include "common/engine/PresetInstallationTask.h"
#include "common/engine/RightsFirstTask.h"
#include "common/platform/FileTrust.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/PathLayout.h"

#include "installer/support/PackageFixtures.h"
#include "support/LogCapture.h"
#include "support/TemporaryRoot.h"

#include "common/system/ImmediateTaskExecutor.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <set>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Members are initialised in declaration order, so root must stay first: the loader, the
// configuration and vst3Bundle are all built from it.
class InstallTasksTest : public testing::Test {
protected:
    // Returns a copy of the format row with this id, so a test may edit its copy without touching
    // the configuration. The id must name a row the configuration holds, because the lookup's
    // result is dereferenced unchecked. The ids used here are 0 (the VST2 folder), 1 (the VST3
    // bundle), 4 (AAX), 5 (the engine's data folder) and 6.
    FormatSetting row(std::int32_t id) const
    {
        const FormatSetting* found = configuration->findFormat(id);
        return *found;
    }

    // Each call builds a fresh task for product "Comp" over a fresh copy of the row. The package
    // name is what the loader looks for under root/cache and what it asks the server for.
    ptr<PluginInstallationTask> installTask(std::int32_t id, const std::wstring& package = L"comp.zip")
    {
        return makePtr<PluginInstallationTask>(commandClient, loader, L"Comp", L"Comp", package, row(id));
    }

    fs::path root = makeScratchFolder("tasks");
    // The loader reads packages from root/cache, so writing root/cache/<name> before a run decides
    // what a task fetches. It also keeps requests and staleNames for the tests to inspect and to
    // set.
    ptr<PreparedDataLoader> loader = makePtr<PreparedDataLoader>(root / "cache");
    // Built in a lambda because the layout depends on root and format 0's folder must then be
    // pointed at root/vst2. That makes VST2 installs land at root/vst2/Comp.dll, where the tests
    // read them.
    ptr<Configuration> configuration = [this] {
        auto made = makePtr<Configuration>(layoutIn(root));
        made->setFormatPath(0, (root / "vst2").wstring());
        return made;
    }();
    ptr<CommandClient> commandClient = makeDeclinedCommandClient();
    // One entry per format, keyed by the _64 suffix: format 0 writes Comp.vst2_64 as
    // vst2/Comp.dll, and format 1 unpacks Comp.vst3_64 into the Comp.vst3 bundle. The empty
    // Resources entry is a directory entry with no bytes.
    const std::string package = zipBytes({ { "Comp.vst2_64", "new vst2" },
        { "Comp.vst3_64/Contents/x86_64-linux/Comp.so", "new vst3" }, { "Comp.vst3_64/Contents/Resources/", "" } });
    // Where format 1 puts the Comp bundle under the laid-out root; InstallGenerationTest uses its
    // parent folder to plant Verb's bundle.
    const fs::path vst3Bundle = root / "usr/local/lib/vst3/Vostrelind/Comp.vst3";
};

// One package serves both formats: each task takes only its own entries, and each fetches on its
// own. The planted Stale.so shows that the VST3 bundle is replaced whole rather than merged into.
TEST_F(InstallTasksTest, FormatsUnpackTheirOwnEntriesOverWhatWasInstalled)
{
    writeFile(root / "cache/comp.zip", package);
    writeFile(vst3Bundle / "Contents/x86_64-linux/Stale.so", "old");
    for (const std::int32_t id : { 0, 1 }) {
        const auto task = installTask(id);
        // A task reports no progress before it runs.
        EXPECT_EQ(task->getProgress(), 0.0f);
        task->runToCompletion();
        EXPECT_EQ(task->getState(), TaskState::Succeeded) << toUtf8(task->getError().toString());
        // After success the task reports no more than 0.9 itself.
        EXPECT_LE(task->getProgress(), 0.9f);
        EXPECT_EQ(task->checkMissingFiles(), L"");
    }
    EXPECT_EQ(readFile(root / "vst2/Comp.dll"), "new vst2");
    EXPECT_EQ(readFile(vst3Bundle / "Contents/x86_64-linux/Comp.so"), "new vst3");
    // Stale.so was not in the package, so its absence proves the old bundle was replaced rather
    // than overlaid.
    EXPECT_FALSE(fs::exists(vst3Bundle / "Contents/x86_64-linux/Stale.so"));
    // Two tasks, two requests. The first asks the server for files/releases/comp.zip, may reuse
    // and fall back to a cached copy, and is not forced.
    ASSERT_EQ(loader->requests.size(), 2u);
    EXPECT_EQ(loader->requests[0].serverPath, L"files/releases/comp.zip");
    EXPECT_TRUE(loader->requests[0].reuse);
    EXPECT_TRUE(loader->requests[0].fallbackToCache);
    EXPECT_FALSE(loader->requests[0].force);
}

// Only the VST3 entry's bytes are corrupted. The task then fails with the product-level message
// wrapping "The package is damaged.", logs exactly one warning, and leaves every installed file as
// it was.
TEST_F(InstallTasksTest, DamagedPackageLeavesTheInstalledVersionByteIdentical)
{
    writeFile(root / "cache/comp.zip", corruptEntry(package, "new vst3"));
    writeFile(vst3Bundle / "Contents/x86_64-linux/Comp.so", "installed vst3");
    writeFile(vst3Bundle / "Contents/Resources/moduleinfo.json", "installed info");
    LogCapture log;
    const auto task = installTask(1);
    task->runToCompletion();
    EXPECT_EQ(task->getState(), TaskState::Failed);
    EXPECT_EQ(task->getError().getMessage(), L"Could not install Comp.");
    ASSERT_NE(task->getError().getCause(), nullptr);
    EXPECT_EQ(task->getError().getCause()->getMessage(), L"The package is damaged.");
    // One warning per failed task: the failure is logged once, not at every level of the error
    // chain.
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(readFile(vst3Bundle / "Contents/x86_64-linux/Comp.so"), "installed vst3");
    EXPECT_EQ(readFile(vst3Bundle / "Contents/Resources/moduleinfo.json"), "installed info");

    // The check reads only the format's own entries: the intact VST2 entry still installs.
    const auto vst2 = installTask(0);
    vst2->runToCompletion();
    EXPECT_EQ(vst2->getState(), TaskState::Succeeded) << toUtf8(vst2->getError().toString());
}

// The engine is put down anew unless the installed one has the package's
// very bytes and nobody but root and this account could have changed it, or
// the folder it lies in.
struct EngineCase {
    // Row name, used as the test's name by the instantiation's lambda.
    const char* name;
    // The engine file planted before the install; nullopt plants none.
    std::optional<std::string> installed;
    // Mode given to the planted engine; also the mode expected afterwards when it is kept.
    unsigned fileMode;
    // Mode given to the data folder that holds the engine, set before anything is planted in it.
    unsigned folderMode;
    // True when the install must leave the planted file in place, with the same inode and mode,
    // rather than write a new one.
    bool kept;
    // Whether "nobody" put the installed engine there (the row needs root).
    bool ofAnotherAccount = false;
};

// Uses lstat, so a symlink is described as itself and not followed. A failing call is recorded as
// a test failure and a zeroed struct is returned.
struct stat statusOf(const fs::path& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

class EngineTaskTest : public InstallTasksTest, public testing::WithParamInterface<EngineCase> { };

// Every row ends with the package's bytes at the engine's name; the row decides whether that is
// the planted file left alone or a new one. For example, "sameBytes" (0644 in a 0755 folder) keeps
// its inode, while "sameBytesOpenToAll" (0666) gets a new file with mode 0644.
TEST_P(EngineTaskTest, OnlyATrustedCopyOfThePackageStays)
{
    const EngineCase& c = GetParam();
    if (c.ofAnotherAccount && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant as another account";
    // Format 5's folder is the data folder the engine goes into.
    const fs::path dataFolder = row(5).folder;
    const fs::path engine = dataFolder / "Comp.core_64";
    // The package also holds a VST2 entry, which format 5 must ignore.
    writeFile(root / "cache/core.zip", zipBytes({ { "Comp.core_64", "engine two" }, { "Comp.vst2_64", "vst2" } }));
    fs::create_directories(dataFolder);
    fs::permissions(dataFolder, fs::perms(c.folderMode));
    // Stays 0 for the "none" row; no file is planted there, so the inode comparison below must
    // come out false, matching kept = false.
    ino_t before = 0;
    if (c.installed) {
        writeFile(engine, *c.installed);
        fs::permissions(engine, fs::perms(c.fileMode));
        if (c.ofAnotherAccount) {
            // Changes the owner to account id 65534, which the rows call "nobody"; only root may
            // do this, hence the skip above.
            ASSERT_EQ(::lchown(engine.c_str(), 65534, 65534), 0);
        }
        // Recorded before the hard link is made, so the comparison below tells whether the very
        // same file is still at the engine's name.
        before = statusOf(engine).st_ino;
        // A second name keeps the number from going to the file put in its place.
        fs::create_hard_link(engine, root / "held");
    }
    LogCapture log;

    const auto task = installTask(5, L"core.zip");
    task->runToCompletion();

    ASSERT_EQ(task->getState(), TaskState::Succeeded) << toUtf8(task->getError().toString());
    EXPECT_EQ(readFile(engine), "engine two");
    // The same inode means the file was left in place; a rewritten or replaced engine has a new
    // one.
    EXPECT_EQ(statusOf(engine).st_ino == before, c.kept);
    // A kept engine keeps its planted mode; a new one always gets 0644. For example, the planted
    // 0666 copy comes back as 0644.
    EXPECT_EQ(statusOf(engine).st_mode & 07777, c.kept ? c.fileMode : 0644u);
    // Even the engine planted by another account ends up owned by the account running the install.
    EXPECT_EQ(statusOf(engine).st_uid, ::geteuid());
    // An engine install also leaves the layout's presets folder in place.
    EXPECT_TRUE(fs::is_directory(PathLayout::get().presetsFolder));
    // GoogleTest evaluates the streamed message only when the expectation fails, so front() is
    // reached only when there is a warning to show.
    EXPECT_TRUE(log.warnings().empty()) << toUtf8(log.warnings().front());
}

// Bytes must match exactly: "shorter" and "longer" share a prefix with the package yet are
// replaced. A sticky folder open to all (01777) still keeps the engine, a plain 0777 one does not,
// and a file opened to all is replaced even with the right bytes. The "sameBytesOfAnotherAccount"
// row sits in a sticky folder to show that ownership alone decides it.
INSTANTIATE_TEST_SUITE_P(Table, EngineTaskTest,
    testing::Values(EngineCase { "sameBytes", "engine two", 0644, 0755, true },
        EngineCase { "sameBytesInAStickyFolderOpenToAll", "engine two", 0644, 01777, true },
        EngineCase { "otherBytes", "engine one", 0644, 0755, false },
        EngineCase { "shorter", "engine tw", 0644, 0755, false },
        EngineCase { "longer", "engine two, and more", 0644, 0755, false },
        EngineCase { "empty", "", 0644, 0755, false },
        EngineCase { "sameBytesOpenToAll", "engine two", 0666, 0755, false },
        EngineCase { "sameBytesInAFolderOpenToAll", "engine two", 0644, 0777, false },
        EngineCase { "sameBytesOfAnotherAccount", "engine two", 0644, 01777, false, true },
        EngineCase { "none", std::nullopt, 0, 0755, false }),
    [](const auto& info) { return info.param.name; });

// An engine that is a folder of files stays only where it holds exactly the
// package's files, each with its bytes and changed by nobody else.
struct EngineFolderCase {
    // Row name, used both as the test name and by PrintTo.
    const char* name;
    // What is done to a copy of the package's files before the install.
    std::function<void(const fs::path& engine)> change;
    // True when the planted folder must be left in place, as told by lib.so's inode.
    bool kept;
    // True when the change must chown to another account and so needs root.
    bool needsRoot = false;
};

// GoogleTest prints a failing row's parameter through this overload, found by argument-dependent
// lookup in this namespace. Without it the row would be dumped as raw bytes, since std::function
// cannot be printed.
void PrintTo(const EngineFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class EngineFolderTaskTest : public InstallTasksTest, public testing::WithParamInterface<EngineFolderCase> { };

// The planted folder starts as an exact copy of the package's engine entries, then the row's
// change is applied to it. Only the unchanged copy keeps lib.so's inode, and every row must end
// with exactly the package's files.
TEST_P(EngineFolderTaskTest, StaysOnlyWhereItHoldsExactlyThePackagesFiles)
{
    const EngineFolderCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant as another account";
    const fs::path dataFolder = row(5).folder;
    const fs::path engine = dataFolder / "Comp.core_64";
    const ZipEntries files
        = { { "Comp.core_64/Contents/lib.so", "lib two" }, { "Comp.core_64/Contents/Resources/data.bin", "data two" } };
    // The package holds the engine's files plus a VST2 entry that format 5 must not unpack.
    ZipEntries package = files;
    package.push_back({ "Comp.vst2_64", "vst2" });
    writeFile(root / "cache/core.zip", zipBytes(package));
    fs::create_directories(dataFolder);
    fs::permissions(dataFolder, fs::perms(0755));
    // Writing each entry under the data folder recreates the engine folder exactly as the package
    // would unpack it.
    for (const auto& [name, content] : files)
        writeFile(dataFolder / name, content);
    const fs::path lib = engine / "Contents/lib.so";
    // Taken from the unchanged copy, so every row compares against the same file.
    const ino_t before = statusOf(lib).st_ino;
    // A second name keeps the number from going to the file put in its place.
    fs::create_hard_link(lib, root / "held");
    c.change(engine);

    const auto task = installTask(5, L"core.zip");
    task->runToCompletion();

    ASSERT_EQ(task->getState(), TaskState::Succeeded) << toUtf8(task->getError().toString());
    // Even rows that changed only data.bin must replace lib.so too: the folder is judged, and
    // replaced, as a whole.
    EXPECT_EQ(statusOf(lib).st_ino == before, c.kept);
    for (const auto& [name, content] : files)
        EXPECT_EQ(readFile(dataFolder / name), content) << name;
    // The extra file must not survive, which shows a rejected folder is replaced whole rather than
    // overwritten file by file.
    EXPECT_EQ(fs::exists(engine / "Contents/extra"), false);
}

// Each row breaks one condition: a byte, a missing or extra file, a mode open to others, a link,
// or another account's file. Every row except "sameFiles" must be replaced.
INSTANTIATE_TEST_SUITE_P(Table, EngineFolderTaskTest,
    testing::Values(EngineFolderCase { "sameFiles", [](const fs::path&) {}, true },
        EngineFolderCase { "otherBytes",
            [](const fs::path& engine) { writeFile(engine / "Contents/Resources/data.bin", "data one"); }, false },
        EngineFolderCase {
            "missingFile", [](const fs::path& engine) { fs::remove(engine / "Contents/Resources/data.bin"); }, false },
        EngineFolderCase {
            "extraFile", [](const fs::path& engine) { writeFile(engine / "Contents/extra", "x"); }, false },
        EngineFolderCase { "fileOpenToAll",
            [](const fs::path& engine) { fs::permissions(engine / "Contents/Resources/data.bin", fs::perms(0666)); },
            false },
        EngineFolderCase { "folderOpenToAll",
            [](const fs::path& engine) { fs::permissions(engine / "Contents/Resources", fs::perms(0777)); }, false },
        EngineFolderCase { "linkInPlaceOfAFile",
            [](const fs::path& engine) {
                // Moved up to engine/data.bin, where the relative link planted next resolves
                // (Contents/Resources/../../data.bin). The link thus leads to the very bytes
                // expected and must still be rejected.
                const fs::path data = engine / "Contents/Resources/data.bin";
                fs::rename(data, engine / "data.bin");
                fs::create_symlink("../../data.bin", data);
            },
            false },
        EngineFolderCase { "fileOfAnotherAccount",
            [](const fs::path& engine) {
                // ASSERT_EQ inside a lambda that returns void is allowed and ends only this lambda
                // on failure.
                ASSERT_EQ(::lchown((engine / "Contents/Resources/data.bin").c_str(), 65534, 65534), 0);
            },
            false, true }),
    [](const auto& info) { return info.param.name; });

// A damaged package never passes for the installed engine: neither for the
// engine it should hold, nor for a file with the damaged entry's very bytes.
TEST_F(InstallTasksTest, DamagedPackageIsNeverTheInstalledEngine)
{
    const fs::path engine = fs::path(row(5).folder) / "Comp.core_64";
    // The package's only engine entry is corrupted away from "engine two".
    writeFile(root / "cache/core.zip", corruptEntry(zipBytes({ { "Comp.core_64", "engine two" } }), "engine two"));
    // Tried both with the bytes the entry should hold and with other bytes. In each case the
    // install must fail as damaged and leave the planted file exactly as it was.
    for (const char* installed : { "engine two", "Engine two" }) {
        writeFile(engine, installed);
        const auto task = installTask(5, L"core.zip");
        task->runToCompletion();
        EXPECT_EQ(task->getState(), TaskState::Failed) << installed;
        ASSERT_NE(task->getError().getCause(), nullptr) << installed;
        EXPECT_EQ(task->getError().getCause()->getMessage(), L"The package is damaged.");
        EXPECT_EQ(readFile(engine), installed);
    }
}

// present: whether comp.zip is in root/cache. stale: whether the loader lists it in staleNames.
// message: the top-level error expected.
struct FetchFailureCase {
    const char* name;
    bool present;
    bool stale;
    std::wstring message;
};

class InstallFetchFailureTest : public InstallTasksTest, public testing::WithParamInterface<FetchFailureCase> { };

// The installed VST2 file must keep its bytes whether no package exists or only a stale cached
// copy does.
TEST_P(InstallFetchFailureTest, NothingIsTouchedWithoutAFreshPackage)
{
    const FetchFailureCase& c = GetParam();
    if (c.present)
        writeFile(root / "cache/comp.zip", package);
    if (c.stale)
        loader->staleNames.push_back(L"comp.zip");
    writeFile(root / "vst2/Comp.dll", "installed");
    LogCapture log;
    const auto task = installTask(0);
    task->runToCompletion();
    EXPECT_EQ(task->getState(), TaskState::Failed);
    EXPECT_EQ(task->getError().getMessage(), c.message);
    EXPECT_NE(task->getError().getCause(), nullptr);
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(readFile(root / "vst2/Comp.dll"), "installed");
}

INSTANTIATE_TEST_SUITE_P(Fetches, InstallFetchFailureTest,
    testing::Values(FetchFailureCase { "NoPackage", false, false, L"Could not install Comp." },
        FetchFailureCase { "OnlyACachedCopy", true, true, L"Could not fetch Comp." }),
    [](const testing::TestParamInfo<FetchFailureCase>& info) { return std::string(info.param.name); });

// A package that holds nothing for the format has nothing to put in place of
// what is installed: the task fails before it removes anything.
struct MissingEntriesCase {
    // Row name, used as the test name.
    const char* name;
    // Format row id the task is built for.
    std::int32_t format;
    // The entry prefix the error must report as missing from the package.
    const wchar_t* prefix;
    // The file installed before, relative to the format's folder; none for a fresh install.
    const char* installed;
    // What checkMissingFiles must report after the failed install.
    const wchar_t* missing;
};

class MissingEntriesTest : public InstallTasksTest, public testing::WithParamInterface<MissingEntriesCase> { };

TEST_P(MissingEntriesTest, PackageWithoutTheFormatsEntriesFailsAndLeavesWhatIsInstalled)
{
    const MissingEntriesCase& c = GetParam();
    const fs::path package = root / "cache/comp.zip";
    // The package has Comp's VST2 entry and entries only for another product "Other". So formats 1
    // and 5 find nothing under Comp's own prefix.
    writeFile(package,
        zipBytes({ { "Comp.vst2_64", "vst2" }, { "Other.vst3_64/Contents/x86_64-linux/Other.so", "other" },
            { "Other.core_64", "other engine" } }));
    // Resolved under the format's own folder, so the engine row plants a file in the data folder
    // and the VST3 row plants one inside the bundle.
    const fs::path installed = c.installed ? fs::path(row(c.format).folder) / c.installed : fs::path();
    if (c.installed)
        writeFile(installed, "installed");

    const auto task = installTask(c.format);
    task->runToCompletion();

    EXPECT_EQ(task->getState(), TaskState::Failed);
    EXPECT_EQ(task->getError().getMessage(), L"Could not install Comp.");
    ASSERT_NE(task->getError().getCause(), nullptr);
    // The cause carries the message, the package's full path and the missing prefix as separate
    // entries, in that order.
    EXPECT_EQ(task->getError().getCause()->getEntries(),
        (ErrorContext { { L"Message", L"The package holds no files to install." }, { L"Package", package.wstring() },
            { L"Entry", c.prefix } }));
    if (c.installed) {
        EXPECT_EQ(readFile(installed), "installed");
    }
    // After the failure, an earlier install still counts as present, while the fresh VST3 row
    // reports its files as missing.
    EXPECT_EQ(task->checkMissingFiles(), c.missing);
}

INSTANTIATE_TEST_SUITE_P(Formats, MissingEntriesTest,
    testing::Values(MissingEntriesCase { "engine", 5, L"Comp.core_64", "Comp.core_64", L"" },
        MissingEntriesCase { "vst3", 1, L"Comp.vst3_64", "Comp.vst3/Contents/x86_64-linux/Comp.so", L"" },
        MissingEntriesCase { "freshVst3", 1, L"Comp.vst3_64", nullptr, L"Comp is missing VST3 files." }),
    [](const auto& info) { return info.param.name; });

// Format 6 gets the "Content Bank" wording in quotes; removal uses "Uninstalling" with the plain
// product name.
TEST_F(InstallTasksTest, DescriptionsNameTheProduct)
{
    EXPECT_EQ(installTask(1)->getDescription(), L"Installing Comp...");
    EXPECT_EQ(installTask(6)->getDescription(), L"Installing Content Bank \"Comp\"...");
    EXPECT_EQ(
        PluginUninstallationTask(commandClient, L"Comp", L"Comp", row(1)).getDescription(), L"Uninstalling Comp...");
}

// An AAX removal deletes the bundle in the configured folder and the one in the layout's standard
// AAX folder. When the configured folder is refused, the task fails before it reaches the standard
// folder.
TEST_F(InstallTasksTest, AaxUninstallRemovesBothBundlesAndStopsAtTheFirstFailure)
{
    FormatSetting aax = row(4);
    // Copied row pointed at the scratch root, so the configuration is not touched.
    aax.folder = (root / "aax").wstring();
    const fs::path standard = PathLayout::get().aaxFolder() / "Comp.aaxplugin";
    writeFile(root / "aax/Comp.aaxplugin/Contents/x64/Comp.aaxplugin", "bundle");
    writeFile(standard / "Contents/x64/Comp.aaxplugin", "standard bundle");
    auto removal = makePtr<PluginUninstallationTask>(commandClient, L"Comp", L"Comp", aax);
    removal->runToCompletion();
    EXPECT_EQ(removal->getState(), TaskState::Succeeded);
    EXPECT_FALSE(fs::exists(root / "aax/Comp.aaxplugin"));
    EXPECT_FALSE(fs::exists(standard));

    // A folder setting the command refuses (too close to the root) fails before the standard folder.
    writeFile(standard / "Contents/x64/Comp.aaxplugin", "standard bundle");
    // Only the folder changes; the bundle replanted in the standard folder must survive the failed
    // removal.
    aax.folder = L"/";
    removal = makePtr<PluginUninstallationTask>(commandClient, L"Comp", L"Comp", aax);
    removal->runToCompletion();
    EXPECT_EQ(removal->getState(), TaskState::Failed);
    EXPECT_EQ(removal->getError().getMessage(),
        L"Could not remove Comp.\nIf any programs are currently open that may be using any plugins, please "
        L"close them and try again.");
    EXPECT_TRUE(fs::exists(standard));
}

// Any account may set the plug-in folders: one that no command may work in
// fails its step naming it, before a download or a prompt and without a
// guess at where it leads. A spelling the kernel reads as an absolute folder
// is no reason to refuse.
struct PluginFolderCase {
    // Row name, used by PrintTo and as the test name.
    const char* name;
    // True to run an install on row 0 (VST2), false to run a removal on row 4 (AAX).
    bool install;
    // "<root>" stands for the test's root folder.
    std::wstring folder;
    // The refusal that names the folder; none where the step succeeds.
    std::wstring cause;
};

// Lets GoogleTest print a failing row by name instead of as raw bytes.
void PrintTo(const PluginFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every path below top, found recursively, in a set, so two snapshots compare without regard to
// the order they were listed in. top must exist, or the iterator throws.
std::set<fs::path> entriesBelow(const fs::path& top)
{
    std::set<fs::path> entries;
    for (fs::recursive_directory_iterator entry(top), end; entry != end; ++entry)
        entries.insert(entry->path());
    return entries;
}

class PluginFolderTest : public InstallTasksTest, public testing::WithParamInterface<PluginFolderCase> { };

// Absolute folders with ".." are refused, as are relative ones. A refused folder must cause no
// fetch and no change under root, and the standard AAX bundle must survive every row.
TEST_P(PluginFolderTest, OnlyAnAbsoluteFolderWithoutDotDotIsFetchedForAndWritten)
{
    const PluginFolderCase& c = GetParam();
    std::wstring folder = c.folder;
    std::wstring cause = c.cause;
    // Substitutes the first "<root>" in the folder and in the expected cause; 6 is that marker's
    // length.
    for (std::wstring* text : { &folder, &cause }) {
        if (const std::size_t at = text->find(L"<root>"); at != std::wstring::npos)
            text->replace(at, 6, root.wstring());
    }
    writeFile(root / "cache/comp.zip", package);
    // An AAX bundle exists at root/aax, which the dotDot removal row's spelling leads to through
    // a/..: the refusal must leave it alone.
    writeFile(root / "aax/Comp.aaxplugin/Contents/x64/Comp.aaxplugin", "bundle");
    const fs::path standard = PathLayout::get().aaxFolder() / "Comp.aaxplugin/Contents/x64/Comp.aaxplugin";
    writeFile(standard, "standard bundle");
    // root/a must exist so that "<root>/a/.." really resolves to root; the refusal must not depend
    // on whether it resolves.
    fs::create_directories(root / "a");
    // A relative folder would lie below the current folder, outside the root.
    const bool folderExisted = fs::exists(folder);
    // Snapshot taken after all setup, so any entry the task makes shows up in the comparison.
    const std::set<fs::path> before = entriesBelow(root);

    FormatSetting format = row(c.install ? 0 : 4);
    format.folder = folder;
    const ptr<PluginTask> task = c.install
        ? ptr<PluginTask>(makePtr<PluginInstallationTask>(commandClient, loader, L"Comp", L"Comp", L"comp.zip", format))
        : ptr<PluginTask>(makePtr<PluginUninstallationTask>(commandClient, L"Comp", L"Comp", format));
    // The rights step runs over the task before the task itself. Afterwards the task must report
    // no need for rights in every row, refused folder or not.
    const auto first = makePtr<RightsFirstTask>(commandClient, std::vector<ptr<InstallerTask>> { task });
    first->runToCompletion();
    EXPECT_FALSE(task->needsRights());
    task->runToCompletion();

    EXPECT_EQ(readFile(standard), "standard bundle");
    // An empty cause marks the success row: doubled and trailing slashes are accepted and the file
    // lands in root/vst2 after exactly one fetch.
    if (cause.empty()) {
        EXPECT_EQ(task->getState(), TaskState::Succeeded) << toUtf8(task->getError().toString());
        EXPECT_EQ(readFile(root / "vst2/Comp.dll"), "new vst2");
        EXPECT_EQ(loader->requests.size(), 1u);
        return;
    }
    // A refused folder is caught before the download, so the loader saw no request.
    EXPECT_TRUE(loader->requests.empty());
    EXPECT_EQ(entriesBelow(root), before);
    EXPECT_EQ(fs::exists(folder), folderExisted) << folder;
    EXPECT_EQ(task->getState(), TaskState::Failed);
    EXPECT_EQ(task->getError().getMessage(), c.install ? L"Could not install Comp." : L"Could not remove Comp.");
    ASSERT_NE(task->getError().getCause(), nullptr);
    EXPECT_EQ(task->getError().getCause()->getMessage(), cause);
}

// Shared by both relative rows; the folder appears quoted inside quotes as the message renders it.
const std::wstring relativeFolder = L"Absolute path required, got: '\"vst2\"'. Please check installation folders.";

INSTANTIATE_TEST_SUITE_P(Table, PluginFolderTest,
    testing::Values(PluginFolderCase { "relativeInstall", true, L"vst2", relativeFolder },
        PluginFolderCase { "dotDotInstall", true, L"<root>/a/../vst2",
            L"Relative path elements are not allowed, got: '\"<root>/a/../vst2\"'. Please check installation "
            L"folders." },
        PluginFolderCase { "relativeRemoval", false, L"vst2", relativeFolder },
        PluginFolderCase { "dotDotRemoval", false, L"<root>/a/../aax",
            L"Relative path elements are not allowed, got: '\"<root>/a/../aax\"'. Please check installation folders." },
        PluginFolderCase { "doubledAndTrailingSlashesInstall", true, L"<root>//vst2//", L"" }),
    [](const auto& info) { return info.param.name; });

// Whoever asks: the current folder is no place of anybody's, and ".." may
// lead elsewhere than its spelling says.
TEST_F(InstallTasksTest, PlaceRightsJudgeOnlyPathsACommandWorksOn)
{
    // A relative path and a path through ".." are judged Nobody's and get no Shared command
    // rights. A path under root spelled with a doubled slash is judged User.
    fs::create_directories(root / "a");
    for (const fs::path& path : { fs::path("vst2/Comp.dll"), root / "a/../vst2/Comp.dll" }) {
        EXPECT_EQ(placeRightsFor(path), PlaceRights::Nobody) << path;
        EXPECT_FALSE(commandRightsFor(path, Rights::Shared)) << path;
    }
    EXPECT_EQ(placeRightsFor(root / "vst2//Comp.dll"), PlaceRights::User);
}

// Presets install from a stale cached copy, unlike plugin formats, and replace the factory folder
// whole, so a file the user added there is removed. A damaged presets package leaves the installed
// presets as they were.
TEST_F(InstallTasksTest, PresetsReplaceTheFactoryFolderEvenFromACachedCopy)
{
    const fs::path presets = root / "presets/comp/Factory Presets";
    writeFile(root / "cache/presets.zip", zipBytes({ { "Warm.preset", "warm" } }));
    loader->staleNames.push_back(L"presets.zip");
    writeFile(presets / "Mine.preset", "user's own");
    auto task = makePtr<PresetInstallationTask>(commandClient, loader, L"Comp", L"presets.zip", presets.wstring());
    EXPECT_EQ(task->getDescription(), L"Installing Comp...");
    task->runToCompletion();
    EXPECT_EQ(task->getState(), TaskState::Succeeded) << toUtf8(task->getError().toString());
    EXPECT_EQ(readFile(presets / "Warm.preset"), "warm");
    EXPECT_FALSE(fs::exists(presets / "Mine.preset"));
    // Presets are fetched without reuse, unlike the format install's request.
    EXPECT_FALSE(loader->requests.at(0).reuse);
    EXPECT_EQ(task->checkMissingFiles(), L"");

    // A damaged presets package keeps the presets in place.
    writeFile(root / "cache/presets.zip", corruptEntry(zipBytes({ { "Warm.preset", "warmer" } }), "warmer"));
    task = makePtr<PresetInstallationTask>(commandClient, loader, L"Comp", L"presets.zip", presets.wstring());
    task->runToCompletion();
    EXPECT_EQ(task->getState(), TaskState::Failed);
    EXPECT_EQ(task->getError().getMessage(), L"Could not install factory presets for Comp.");
    EXPECT_EQ(readFile(presets / "Warm.preset"), "warm");

    // checkMissingFiles reads the disk each time it is called, so removing the folder after the
    // run turns the answer into a missing report.
    fs::remove_all(presets);
    EXPECT_EQ(task->checkMissingFiles(), L"Comp presets are missing.");
}

// Files and folders with the modes an install gives them: those writeFile
// makes in "dependencies" would take on its default entries, which another
// test may have opened to every user, and so count as no install at all.
void closeToOthers(const fs::path& path)
{
    // Folders get 0755 and files 0644: readable by all, writable only by the owner.
    const auto close = [](const fs::path& entry) {
        fs::permissions(entry, fs::is_directory(entry) ? fs::perms(0755) : fs::perms(0644));
    };
    // The top itself first, then every entry below it when it is a folder.
    close(path);
    if (fs::is_directory(path)) {
        for (fs::recursive_directory_iterator entry(path), end; entry != end; ++entry)
            close(entry->path());
    }
}

// None: no marker file. Same: exactly the package name. WithLineEnd: the name plus a newline.
// Other: an older package's name.
enum class Marker { None, Same, WithLineEnd, Other };

// folder: whether an older copy, old.so, is planted. damagedPackage: whether the package's entry
// is corrupted. state, unpacked and markerAfter are the expected outcome; markerAfter is the
// marker's content afterwards.
struct DependencyCase {
    const char* name;
    bool folder;
    Marker marker;
    bool damagedPackage;
    TaskState state;
    bool unpacked;
    const char* markerAfter; // nullptr: no marker
};

class DependencyTaskTest : public InstallTasksTest, public testing::WithParamInterface<DependencyCase> { };

TEST_P(DependencyTaskTest, MarkerDecidesWhetherThePackageIsUnpacked)
{
    const DependencyCase& c = GetParam();
    // Each row gets its own id, and so its own folder and marker under the shared dependencies
    // folder that the rows have in common.
    const std::wstring id = fromUtf8(std::string("dep-") + c.name);
    auto task = makePtr<DependencyInstallationTask>(commandClient, loader, id, L"runtime-2.zip");
    const fs::path folder = task->dependencyFolder();
    const fs::path marker = task->markerPath();
    // The folder is dataFolder/dependencies/<id>, and the marker is a sibling file named
    // <id>.installed.
    EXPECT_EQ(folder, fs::path(PathLayout::get().dataFolder) / "dependencies" / id);
    EXPECT_EQ(marker, fs::path(PathLayout::get().dataFolder) / "dependencies" / (id + L".installed"));

    const std::string content = zipBytes({ { "lib/runtime.so", "runtime two" } });
    writeFile(root / "cache/runtime-2.zip", c.damagedPackage ? corruptEntry(content, "runtime two") : content);
    if (c.folder) {
        writeFile(folder / "old.so", "old");
        closeToOthers(folder);
    }
    // The marker's bytes are compared exactly: a name with a newline after it does not match.
    const std::map<Marker, std::string> markers { { Marker::Same, "runtime-2.zip" },
        { Marker::WithLineEnd, "runtime-2.zip\n" }, { Marker::Other, "runtime-1.zip" } };
    if (c.marker != Marker::None) {
        writeFile(marker, markers.at(c.marker));
        closeToOthers(marker);
    }

    task->runToCompletion();
    EXPECT_EQ(task->getState(), c.state) << toUtf8(task->getError().toString());
    EXPECT_EQ(fs::exists(folder / "lib/runtime.so"), c.unpacked);
    if (c.state == TaskState::Succeeded) {
        // old.so survives only when both the folder and a matching marker existed, that is, when
        // unpacking was skipped. Any unpack replaces the folder whole.
        EXPECT_EQ(fs::exists(folder / "old.so"), c.folder && c.marker == Marker::Same);
    }
    if (c.markerAfter) {
        EXPECT_EQ(readFile(marker), c.markerAfter);
    } else {
        EXPECT_FALSE(fs::exists(marker));
    }
}

// For example, "MarkerWithLineEnd" unpacks because "runtime-2.zip\n" differs from the package
// name, then rewrites the marker without the newline. A current marker without its folder still
// unpacks. A damaged package keeps the old folder and marker "runtime-1.zip", and a failed fresh
// unpack writes no marker at all.
INSTANTIATE_TEST_SUITE_P(Markers, DependencyTaskTest,
    testing::Values(
        DependencyCase { "UpToDate", true, Marker::Same, false, TaskState::Succeeded, false, "runtime-2.zip" },
        DependencyCase {
            "MarkerWithLineEnd", true, Marker::WithLineEnd, false, TaskState::Succeeded, true, "runtime-2.zip" },
        DependencyCase { "OlderPackage", true, Marker::Other, false, TaskState::Succeeded, true, "runtime-2.zip" },
        DependencyCase {
            "FolderMissingMarkerPresent", false, Marker::Other, false, TaskState::Succeeded, true, "runtime-2.zip" },
        DependencyCase {
            "FolderMissingMarkerCurrent", false, Marker::Same, false, TaskState::Succeeded, true, "runtime-2.zip" },
        DependencyCase {
            "FolderWithoutMarker", true, Marker::None, false, TaskState::Succeeded, true, "runtime-2.zip" },
        DependencyCase { "FreshInstall", false, Marker::None, false, TaskState::Succeeded, true, "runtime-2.zip" },
        DependencyCase {
            "DamagedPackageKeepsTheOldCopy", true, Marker::Other, true, TaskState::Failed, false, "runtime-1.zip" },
        DependencyCase {
            "FailedUnpackingWritesNoMarker", false, Marker::None, true, TaskState::Failed, false, nullptr }),
    [](const testing::TestParamInfo<DependencyCase>& info) { return std::string(info.param.name); });

// The names made in a folder while it lives, whoever makes them.
class CreatedNames {
public:
    // Non-blocking, so read() returns once the queue is empty rather than waiting. IN_MOVED_TO
    // also catches a file renamed into the folder, not only one created there. A failed watch is
    // recorded as a test failure.
    explicit CreatedNames(const fs::path& folder)
        : watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0) << folder;
    }
    ~CreatedNames() { ::close(watch); }
    // Copying would close the same descriptor twice.
    CreatedNames(const CreatedNames&) = delete;
    CreatedNames& operator=(const CreatedNames&) = delete;

    // Drains every queued event. Each event is a fixed header followed by len bytes of padded
    // name, so the next one starts sizeof(inotify_event) + len bytes further on. An event with no
    // name is recorded as "". The loop ends when the non-blocking read finds nothing and returns
    // -1.
    std::vector<std::string> read() const
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        ssize_t size = 0;
        while ((size = ::read(watch, buffer, sizeof buffer)) > 0) {
            for (ssize_t offset = 0; offset < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                names.emplace_back(event->len ? event->name : "");
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    // Owned inotify descriptor, closed by the destructor.
    int watch;
};

// What another account ("nobody") left at a dependency's names, or made
// changeable by others, anywhere in its tree, is never taken as installed:
// root's install replaces it with root's own files. The rows need root to
// plant as that account.
enum class Planted {
    Nothing,
    FolderAndMarker,
    MarkerOnly,
    // The shared dependencies folder itself belongs to another account and is writable by all,
    // without the sticky bit.
    DependenciesFolder,
    MarkerOpenToAll,
    FileOfAnotherInside,
    FileOpenToAllInside,
    NestedFolderOpenToAll,
    // A named pipe inside the tree, which is neither a regular file nor a folder.
    FifoInside,
    // A symlink inside the tree; its row expects the copy to be kept, with no warning.
    LinkInside
};

struct PlantedDependencyCase {
    const char* name;
    Planted planted;
    // Whether the install must unpack afresh rather than keep the planted copy.
    bool unpacked;
    // Why the copy found is not taken as installed.
    const wchar_t* whyNot = nullptr;
};

class PlantedDependencyTest : public InstallTasksTest, public testing::WithParamInterface<PlantedDependencyCase> {
protected:
    // lchown acts on a link itself, never on what it points to.
    static void ownedByNobody(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path; }
};

TEST_P(PlantedDependencyTest, OnlyWhatNobodyElseCanChangeCountsAsInstalled)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant as another account";
    const PlantedDependencyCase& c = GetParam();
    // A "planted-" prefix plus the row name keeps each row's names apart from the
    // DependencyTaskTest rows.
    const std::wstring id = fromUtf8(std::string("planted-") + c.name);
    auto task = makePtr<DependencyInstallationTask>(commandClient, loader, id, L"runtime-2.zip");
    const fs::path folder = task->dependencyFolder();
    const fs::path marker = task->markerPath();
    const fs::path dependencies = folder.parent_path();
    writeFile(root / "cache/runtime-2.zip", zipBytes({ { "lib/runtime.so", "runtime two" } }));
    // Every case starts from a current copy; the rows say who put it there.
    fs::remove_all(dependencies);
    writeFile(folder / "lib/runtime.so", "whoever's code");
    writeFile(marker, "runtime-2.zip");
    fs::permissions(dependencies, fs::perms(01777));
    switch (c.planted) {
    case Planted::Nothing:
        break;
    case Planted::FolderAndMarker:
        ownedByNobody(folder);
        ownedByNobody(marker);
        break;
    case Planted::MarkerOnly:
        ownedByNobody(marker);
        break;
    case Planted::DependenciesFolder:
        ownedByNobody(dependencies);
        fs::permissions(dependencies, fs::perms(0777));
        break;
    case Planted::MarkerOpenToAll:
        fs::permissions(marker, fs::perms(0666));
        break;
    case Planted::FileOfAnotherInside:
        writeFile(folder / "lib/other.so", "another's code");
        ownedByNobody(folder / "lib/other.so");
        break;
    case Planted::FileOpenToAllInside:
        fs::permissions(folder / "lib/runtime.so", fs::perms(0666));
        break;
    case Planted::NestedFolderOpenToAll:
        fs::permissions(folder / "lib", fs::perms(0777));
        break;
    case Planted::FifoInside:
        ASSERT_EQ(::mkfifo((folder / "lib/pipe").c_str(), 0644), 0);
        break;
    case Planted::LinkInside:
        fs::create_symlink("runtime.so", folder / "lib/runtime.so.1");
        break;
    }
    const std::wstring missing = L"Some additional files (" + id + L") are missing.";
    // Before the run, exactly the rows that must unpack already report the copy as missing.
    EXPECT_EQ(task->checkMissingFiles(), c.unpacked ? missing : L"");
    // The watch starts after setup, so only names made during the run are reported.
    const CreatedNames inCache(root / "cache");
    LogCapture log;

    task->runToCompletion();

    ASSERT_EQ(task->getState(), TaskState::Succeeded) << toUtf8(task->getError().toString());
    // The kept copy still holds the planted bytes; an unpacked one holds the package's.
    EXPECT_EQ(readFile(folder / "lib/runtime.so"), c.unpacked ? "runtime two" : "whoever's code");
    EXPECT_EQ(readFile(marker), "runtime-2.zip");
    EXPECT_EQ(task->checkMissingFiles(), L"");
    std::wstring whyNot;
    const fs::path dataFolder = PathLayout::get().dataFolder;
    // After the run, both checks find nothing to object to in the folder tree or the marker.
    for (const std::optional<fs::path>& untrusted :
        { firstUntrustedEntryInTree(dataFolder, folder, whyNot), firstUntrustedEntry(dataFolder, marker, whyNot) }) {
        // The streamed path is built only when the expectation fails, so the optional is
        // dereferenced only when it holds a value.
        EXPECT_FALSE(untrusted) << untrusted->string() << ": " << toUtf8(whyNot);
    }
    // The warning names the id and ends with the row's reason, for example "Installing
    // planted-fifoInside afresh: ...: it is neither a file nor a folder".
    if (c.whyNot) {
        ASSERT_FALSE(log.warnings().empty());
        const std::wstring warning = log.warnings().front();
        EXPECT_TRUE(warning.starts_with(L"Installing " + id + L" afresh: ")) << toUtf8(warning);
        EXPECT_TRUE(warning.ends_with(std::wstring(L": ") + c.whyNot)) << toUtf8(warning);
    } else {
        EXPECT_EQ(log.warnings(), std::vector<std::wstring>());
    }
    // The marker root writes is drafted where no other account can reach it,
    // never in the shared cache, and the draft goes afterwards.
    EXPECT_EQ(inCache.read(), std::vector<std::string>());
    std::vector<std::string> drafts;
    // value() throws if there is no private runtime folder, which fails the test.
    for (const fs::directory_entry& entry : fs::directory_iterator(privateRuntimeFolder().value())) {
        if (entry.path().filename().string().find(".installed") != std::string::npos)
            drafts.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(drafts, std::vector<std::string>());
}

// Every row starts from a current copy with a matching marker. Only "rootsOwnCopy" and
// "linkInside" keep it; every other row unpacks anew and logs its reason.
INSTANTIATE_TEST_SUITE_P(Table, PlantedDependencyTest,
    testing::Values(PlantedDependencyCase { "rootsOwnCopy", Planted::Nothing, false },
        PlantedDependencyCase {
            "folderAndMarkerOfAnother", Planted::FolderAndMarker, true, L"it is owned by another user" },
        PlantedDependencyCase { "markerOfAnother", Planted::MarkerOnly, true, L"it is owned by another user" },
        PlantedDependencyCase {
            "dependenciesFolderOfAnother", Planted::DependenciesFolder, true, L"it is owned by another user" },
        PlantedDependencyCase { "markerOpenToAll", Planted::MarkerOpenToAll, true, L"it is writable by other users" },
        PlantedDependencyCase {
            "fileOfAnotherInside", Planted::FileOfAnotherInside, true, L"it is owned by another user" },
        PlantedDependencyCase {
            "fileOpenToAllInside", Planted::FileOpenToAllInside, true, L"it is writable by other users" },
        PlantedDependencyCase {
            "nestedFolderOpenToAll", Planted::NestedFolderOpenToAll, true, L"it is writable by other users" },
        PlantedDependencyCase { "fifoInside", Planted::FifoInside, true, L"it is neither a file nor a folder" },
        PlantedDependencyCase { "linkInside", Planted::LinkInside, false }),
    [](const auto& info) { return info.param.name; });

// checkMissingFiles needs both the folder and the marker, in either order of appearance; the
// marker's content need not name this package. Either one opened to other users counts as missing
// again.
TEST_F(InstallTasksTest, DependencyDescriptionFollowsTheFetchAndMissingFilesNeedFolderAndMarker)
{
    auto task = makePtr<DependencyInstallationTask>(commandClient, loader, L"dep-describe", L"runtime-2.zip");
    EXPECT_EQ(task->getDescription(), L"Installing additional files...");
    EXPECT_EQ(task->checkMissingFiles(), L"Some additional files (dep-describe) are missing.");
    writeFile(fs::path(task->dependencyFolder()) / "x", "x");
    closeToOthers(task->dependencyFolder());
    EXPECT_EQ(task->checkMissingFiles(), L"Some additional files (dep-describe) are missing.");
    // "another package" is not this task's package name, yet once the folder exists it clears the
    // missing report.
    writeFile(task->markerPath(), "another package");
    closeToOthers(task->markerPath());
    EXPECT_EQ(task->checkMissingFiles(), L"");
    // What another user could change counts as missing: it is installed afresh.
    fs::permissions(fs::path(task->dependencyFolder()) / "x", fs::perms(0666));
    EXPECT_EQ(task->checkMissingFiles(), L"Some additional files (dep-describe) are missing.");
    closeToOthers(task->dependencyFolder());
    fs::permissions(task->markerPath(), fs::perms(0666));
    EXPECT_EQ(task->checkMissingFiles(), L"Some additional files (dep-describe) are missing.");
}

// Makes a file undeletable even for root, as long as it lives, wherever it is moved meanwhile.
class ImmutableFile {
public:
    // Opens read-only, since changing the flags works through any open descriptor. Setting the
    // immutable flag needs CAP_LINUX_IMMUTABLE and a file system that supports it; otherwise
    // isSet() is false.
    explicit ImmutableFile(const fs::path& path)
        : file(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        set(FS_IMMUTABLE_FL);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    // Clears the flag before closing, so the scratch folder can be removed afterwards.
    ~ImmutableFile()
    {
        set(0);
        if (file >= 0)
            ::close(file);
    }
    bool isSet() const { return applied; }

private:
    // Reads the current flags, clears the immutable bit, then ORs in flag. applied is true only
    // after a successful set with a nonzero flag, so set(0) leaves it false. Nothing changes if
    // the open or the read failed.
    void set(int flag)
    {
        int flags = 0;
        if (file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = (flags & ~FS_IMMUTABLE_FL) | flag;
            applied = ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0 && flag != 0;
        }
    }

    // Descriptor from open, -1 if it failed; set() then does nothing.
    const int file;
    bool applied = false;
};

// The new copy takes the old one's place whole; that the old one cannot be
// removed afterwards costs only its space.
TEST_F(InstallTasksTest, DependencyWhoseOldFolderCannotBeRemovedIsReplacedAllTheSame)
{
    auto task = makePtr<DependencyInstallationTask>(commandClient, loader, L"dep-stuck", L"runtime-2.zip");
    writeFile(root / "cache/runtime-2.zip", zipBytes({ { "lib/runtime.so", "runtime two" } }));
    const fs::path stuck = fs::path(task->dependencyFolder()) / "stuck.so";
    writeFile(stuck, "old");
    writeFile(task->markerPath(), "runtime-1.zip");
    // Held to the end of the test, so the file stays immutable through the install and is released
    // at scope exit.
    const ImmutableFile immutable(stuck);
    if (!immutable.isSet())
        GTEST_SKIP() << "the file system cannot make a file immutable here";

    task->runToCompletion();
    EXPECT_EQ(task->getState(), TaskState::Succeeded) << toUtf8(task->getError().toString());
    EXPECT_EQ(readFile(fs::path(task->dependencyFolder()) / "lib/runtime.so"), "runtime two");
    // The stuck file is no longer at the folder's path: the old folder was moved aside whole even
    // though it could not be deleted.
    EXPECT_FALSE(fs::exists(fs::path(task->dependencyFolder()) / "stuck.so"));
    EXPECT_EQ(readFile(task->markerPath()), "runtime-2.zip");
}

class InstallGenerationTest : public InstallTasksTest {
protected:
    // Writes the catalogue where the loader serves index.json, then reloads. The tests query the
    // repository right after this returns.
    ptr<PluginRepository> loadRepository(const std::string& catalogue)
    {
        writeFile(root / "cache/index.json", catalogue);
        auto repository = makePtr<PluginRepository>(
            loader, configuration, makePtr<Session>(), makePtr<ImmediateTaskExecutor>(), errorHandler);
        repository->reload();
        return repository;
    }

    // Shared so tests can subscribe to errorReported before they install.
    ptr<ErrorHandler> errorHandler = makePtr<ErrorHandler>();
};

// Release 5 offers the dependency "second" only, while comp names "first" and "second". Verb adds
// a presets package; idle offers only AAX. Release 4 holds only "old", so asking it for comp
// fails.
const std::string generationCatalogue = R"({"releases":[{"version":5,"date":0,"notes":"",
  "dependencies":{"second":"second.zip"},
  "plugins":[
    {"id":"comp","displayName":"Comp","fileName":"Comp","packageWindows":"comp.zip",
     "dependencies":["first","second"],"formats":["vst3","aax"]},
    {"id":"verb","displayName":"Verb","fileName":"Verb","packageWindows":"verb.zip","packagePresets":"vp.zip",
     "formats":["vst2","vst3","aax"]},
    {"id":"idle","displayName":"Idle","fileName":"Idle","packageWindows":"idle.zip","formats":["aax"]}]},
  {"version":4,"date":0,"notes":"","plugins":[{"id":"old","displayName":"Old","fileName":"Old","packageWindows":"o.zip"}]}]})";

// Labels tasks by dynamic type, checking presets and dependencies before formats. A format task is
// labelled by its checkMissingFiles text, which names the format because nothing is installed yet.
std::vector<std::wstring> kindsOf(const std::vector<ptr<PluginTask>>& tasks)
{
    std::vector<std::wstring> kinds;
    for (const ptr<PluginTask>& task : tasks) {
        if (dynamic_cast<PresetInstallationTask*>(task.get()))
            kinds.push_back(L"presets");
        else if (auto* dependency = dynamic_cast<DependencyInstallationTask*>(task.get()))
            kinds.push_back(L"dependency " + fs::path(dependency->dependencyFolder()).filename().wstring());
        else if (dynamic_cast<PluginInstallationTask*>(task.get()))
            kinds.push_back(L"format " + task->checkMissingFiles());
        else
            kinds.push_back(L"removal");
    }
    return kinds;
}

// Only formats both offered and enabled get tasks: comp gets VST3 but no AAX task, then the
// dependencies, skipping "first", which has no URL, with one warning. An unknown release fails
// with a nested cause; a known release without the plugin reports the id and version as entries.
TEST_F(InstallGenerationTest, TasksComeInOrderForEnabledOfferedFormats)
{
    auto repository = loadRepository(generationCatalogue);
    LogCapture log;
    const auto comp = repository->findPlugin(L"comp")->generateInstallTasks(5, repository, commandClient, loader);
    ASSERT_TRUE(comp.ok());
    EXPECT_EQ(kindsOf(comp.value()),
        (std::vector<std::wstring> { L"format Comp is missing VST3 files.", L"dependency second" }));
    EXPECT_EQ(log.warnings(), std::vector<std::wstring> { L"URL not found for dependency: first" });

    const auto verb = repository->findPlugin(L"verb")->generateInstallTasks(5, repository, commandClient, loader);
    EXPECT_EQ(kindsOf(verb.value()),
        (std::vector<std::wstring> {
            L"format Verb is missing VST2 files.", L"format Verb is missing VST3 files.", L"presets" }));

    const auto unknown = repository->findPlugin(L"comp")->generateInstallTasks(9, repository, commandClient, loader);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().getMessage(), L"Unable to generate install tasks");
    EXPECT_EQ(unknown.error().getCause()->getMessage(), L"Unable to find release in PluginRepository");

    const auto missing = repository->findPlugin(L"comp")->generateInstallTasks(4, repository, commandClient, loader);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().getEntries(),
        (ErrorContext {
            { L"Message", L"Plugin not found in pluginVersionData" }, { L"id", L"comp" }, { L"version", L"4" } }));
}

// A failed generation is reported once as Recoverable and announces no change to the plugin's task
// list.
TEST_F(InstallGenerationTest, FailedGenerationIsReportedAndQueuesNothing)
{
    auto repository = loadRepository(generationCatalogue);
    std::vector<Severity> reports;
    ptr<int> token = makePtr<int>();
    errorHandler->errorReported().connect(token, [&](Severity severity, const Error&) { reports.push_back(severity); });
    const ptr<Plugin> comp = repository->findPlugin(L"comp");
    int listChanges = 0;
    comp->taskListChanged.connect(token, [&](Plugin&) { ++listChanges; });
    comp->install(4, makePtr<ImmediateTaskExecutor>(), repository, commandClient, loader, errorHandler);
    EXPECT_EQ(reports, std::vector<Severity> { Severity::Recoverable });
    EXPECT_EQ(listChanges, 0);
}

// With format 0 off and format 2 on, verb's removal queues exactly two removal tasks, announces
// the list once, rescans and is no longer installed. Idle, with nothing enabled that it offers,
// queues nothing but still announces its list.
TEST_F(InstallGenerationTest, UninstallQueuesEnabledOfferedFormatsOnlyAndRescans)
{
    auto repository = loadRepository(generationCatalogue);
    configuration->formatSettings[0].enabled = false;
    configuration->formatSettings[2].enabled = true;
    const ptr<Plugin> verb = repository->findPlugin(L"verb");
    // A file in a Verb.vst3 folder beside Comp's bundle is enough for the scan to count verb as
    // installed.
    writeFile(vst3Bundle.parent_path() / "Verb.vst3/x", "x");
    verb->scanInstalled();
    ASSERT_TRUE(verb->isInstalled());
    EXPECT_FALSE(verb->canInstall(repository));

    std::vector<std::wstring> queued;
    ptr<int> token = makePtr<int>();
    // Records each queued task's description, or "other" for a non-removal, then hands the task on
    // unchanged.
    struct RecordingExecutor : ImmediateTaskExecutor {
        std::vector<std::wstring>* queued;
        void submit(ptr<InstallerTask> task) override
        {
            auto* removal = dynamic_cast<PluginUninstallationTask*>(task.get());
            queued->push_back(removal ? removal->getDescription() : L"other");
            ImmediateTaskExecutor::submit(task);
        }
    };
    auto executor = makePtr<RecordingExecutor>();
    executor->queued = &queued;
    int listChanges = 0;
    verb->taskListChanged.connect(token, [&](Plugin&) { ++listChanges; });
    verb->uninstall(executor, commandClient);
    EXPECT_EQ(queued.size(), 2u);
    EXPECT_EQ(listChanges, 1);
    EXPECT_FALSE(verb->isInstalled());
    EXPECT_FALSE(verb->hasTasks());

    // Nothing enabled that the product offers: nothing queued, the list still announced.
    configuration->formatSettings[2].enabled = false;
    const ptr<Plugin> idle = repository->findPlugin(L"idle");
    idle->taskListChanged.connect(token, [&](Plugin&) { ++listChanges; });
    idle->uninstall(executor, commandClient);
    EXPECT_EQ(queued.size(), 2u);
    EXPECT_EQ(listChanges, 2);
}

// Without an installed engine the installed version reads 0, so a plugin absent from the newest
// release is not missing from it and can still be installed.
TEST_F(InstallGenerationTest, InstalledReleaseDecidesWhatCanBeInstalled)
{
    auto repository = loadRepository(generationCatalogue);
    const ptr<Plugin> old = repository->findPlugin(L"old");
    // No engine installed: nothing is missing from the installed release.
    EXPECT_EQ(repository->getInstalledVersion(), 0u);
    EXPECT_FALSE(old->isMissingFromInstalledRelease(repository));
    EXPECT_TRUE(old->canInstall(repository));
}

} // namespace
