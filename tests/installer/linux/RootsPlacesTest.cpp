// Root's client acts in root's places alone. A plug-in folder that the
// installing user may write gets the user's files; one of another account's
// gets nobody's, not even after a prompt, and its step fails naming it.
// What every account loads is root's after every install, whatever plug-in
// folder it names: the install fetches every package first, then asks once
// if it has anything of every account's or of root's to write, and not at
// all otherwise.

#include "installer/linux/SharedDataFolder.h"
#include "support/DefaultAcl.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

const std::string compPackage = "/files/releases/comp-1.0.zip";
const std::string enginePackage = "/files/releases/core-1.0.0.zip";

// What every account loads, or saves its presets in, once Comp is installed with its factory presets.
const std::vector<const char*> sharedAfterComp { "Tess.core_64", "dependencies/runtime", "dependencies/runtime/lib",
    runtimeFile, runtimeMarker, "presets/user", "presets/comp", "presets/comp/Factory Presets",
    "presets/comp/Factory Presets/Warm.preset" };

class RootsPlacesTest : public SharedDataFolderTest {
protected:
    void SetUp() override
    {
        SharedDataFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Comp only in the formats whose folders the command line names: no
        // step of it goes to the VST3 folder, which is root's.
        replaceOnce(served[catalogueTarget], R"("formats": ["vst3"]},)", R"("formats": ["vst2", "aax"]},)");
        served[compPackage]
            = zipBytes({ { "Comp.vst2_64", demoProductFile("Comp") }, { "Comp.aaxplugin", demoProductFile("Comp") } });
        addProduct("bank1", "Bank1", "bank", { { "Bank1.bank", "bank one" } });
    }

    // The engine as a folder of files: no file of its own tells its version.
    void serveFolderEngine(const std::string& voices)
    {
        served[enginePackage] = zipBytes(
            { { "Tess.core_64/Tess.so", engineFile(65536) }, { "Tess.core_64/resources/voices.dat", voices } });
    }

    // A VST2 folder in the account's own home.
    fs::path ownVst2Folder(unsigned account)
    {
        const fs::path home = root / "home" / std::to_string(account);
        place(home, account, 0755, std::nullopt);
        place(home / "vst2", account, 0755, std::nullopt);
        return home / "vst2";
    }

    // The account's quiet run of the action, with the plug-in folders the
    // options name; the prompt granted, or declined.
    int quietRun(unsigned account, const std::string& action, const std::string& products,
        const std::vector<std::string>& folderOptions, bool declined = false)
    {
        std::vector<std::string> arguments { "--skipUpdate", "--quiet", action, "--plugins", products };
        arguments.insert(arguments.end(), folderOptions.begin(), folderOptions.end());
        return runAs(account, arguments, rightsVariables(declined ? refusalFolder : elevationFolder));
    }

    // Root's own install of Comp, into none of the plug-in folders: the
    // engine, the runtime and the folders all users share are root's and current.
    void rootInstalledFirst()
    {
        ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();
    }

    // What the log gained since it held that many bytes.
    std::string logSince(std::size_t logged) const
    {
        const std::string text = log();
        return logged <= text.size() ? text.substr(logged) : text;
    }

    // Each entry of the data folder named, and all below it, is there and
    // root's, and the user may write none of it but a folder all users save in.
    void expectRootsAlone(const std::vector<const char*>& names)
    {
        for (const char* name : names) {
            const fs::path top = dataFolder / name;
            if (!fs::exists(fs::symlink_status(top))) {
                ADD_FAILURE() << top << " is missing" << log();
                continue;
            }
            for (const fs::path& entry : treeOf(top)) {
                const struct stat status = statusOf(entry);
                EXPECT_EQ(status.st_uid, rootAccount) << entry;
                const bool sharedFolder = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
                if (!sharedFolder) {
                    EXPECT_FALSE(mayWrite(user, entry)) << entry;
                }
            }
        }
    }

    // Nothing of the user's among what is there of what every account loads.
    void expectNoneOfTheUsers()
    {
        for (const char* name : { "Tess.core_64", "dependencies", runtimeMarker, "presets", "banks" }) {
            const fs::path top = dataFolder / name;
            if (!fs::exists(fs::symlink_status(top)))
                continue;
            for (const fs::path& entry : treeOf(top))
                EXPECT_NE(statusOf(entry).st_uid, user) << entry;
        }
    }
};

struct OthersFolderCase {
    const char* label;
    const char* action;
    // The option that names the plug-in folder.
    const char* option;
    // The plug-in folder, below other's home.
    const char* folder;
    // Other's own Comp in it, as that format names it; none where the folder is missing.
    const char* othersComp;
    // Below other's home: what the error names.
    const char* named;
    // Put in front of the folder's path on the command line.
    const char* spelledAfter = "";
    // The kernel reads the spelling as a folder of /proc: a root's place
    // where nothing can be made, which the path library took for the folder.
    bool readInProc = false;
};

void PrintTo(const OthersFolderCase& c, std::ostream* out)
{
    *out << c.label;
}

class OthersPluginFolderTest : public RootsPlacesTest, public testing::WithParamInterface<OthersFolderCase> { };

// Nothing of every account's is due, so nothing at all is asked: a prompt
// would only hand root's rights over a place root has no business in.
TEST_P(OthersPluginFolderTest, IsWrittenByNobodyWithoutAPromptAndTheStepFailsNamingIt)
{
    const OthersFolderCase& c = GetParam();
    rootInstalledFirst();
    const fs::path home = root / "home/other";
    place(home, other, 0755, std::nullopt);
    const fs::path folder = home / c.folder;
    if (c.othersComp) {
        place(folder, other, 0755, std::nullopt);
        place(folder / c.othersComp, other, 0644, "other's own comp");
    }
    const std::map<std::string, std::string> before = listing(home);
    const std::size_t logged = log().size();

    EXPECT_EQ(quietRun(user, c.action, "comp", { c.option, c.spelledAfter + folder.string() }), 1) << log();

    EXPECT_EQ(listing(home), before);
    for (const fs::path& entry : treeOf(home))
        EXPECT_NE(statusOf(entry).st_uid, rootAccount) << entry;
    const std::string said = logSince(logged);
    const fs::path named = *c.named ? home / c.named : home;
    if (c.readInProc) {
        EXPECT_TRUE(contains(said, "/proc" + named.string())) << said;
        return;
    }
    EXPECT_TRUE(elevations().empty()) << log();
    EXPECT_TRUE(contains(said, named.string())) << said;
    EXPECT_TRUE(contains(said, "belongs to another account")) << said;
}

INSTANTIATE_TEST_SUITE_P(OtherAccount, OthersPluginFolderTest,
    testing::Values(
        OthersFolderCase { "installIntoOthersFolder", "install", "--vst2Path64", "vst2", "Comp.dll", "vst2" },
        OthersFolderCase {
            "installIntoMissingFolderInOthersHome", "install", "--vst2Path64", "plugins/vst2", nullptr, "" },
        OthersFolderCase { "installIntoOthersAaxFolder", "install", "--aaxPath", "aax", "Comp.aaxplugin", "aax" },
        OthersFolderCase { "uninstallFromOthersFolder", "uninstall", "--vst2Path64", "vst2", "Comp.dll", "vst2" },
        OthersFolderCase { "installAfterADoubleSlash", "install", "--vst2Path64", "vst2", "Comp.dll", "vst2", "/" },
        OthersFolderCase {
            "installIntoAaxAfterADoubleSlash", "install", "--aaxPath", "aax", "Comp.aaxplugin", "aax", "/" },
        OthersFolderCase { "uninstallAfterADoubleSlash", "uninstall", "--vst2Path64", "vst2", "Comp.dll", "vst2", "/" },
        OthersFolderCase {
            "installBehindARootName", "install", "--vst2Path64", "vst2", "Comp.dll", "vst2", "//proc", true },
        OthersFolderCase {
            "installIntoAaxBehindARootName", "install", "--aaxPath", "aax", "Comp.aaxplugin", "aax", "//proc", true }),
    [](const testing::TestParamInfo<OthersFolderCase>& info) { return std::string(info.param.label); });

struct RootsFolderCase {
    const char* label;
    // How the command line spells the folder.
    std::string (*spelled)(const fs::path& folder);
    // An administrator's access list on the folder, if any.
    const char* accessList;
    bool installed;
};

void PrintTo(const RootsFolderCase& c, std::ostream* out)
{
    *out << c.label;
}

class RootsFolderTest : public RootsPlacesTest, public testing::WithParamInterface<RootsFolderCase> { };

// The folder is judged as the kernel reads its spelling, and as root's only
// where no other account may write in it.
TEST_P(RootsFolderTest, IsWrittenByRootOnlyWhereNoOtherAccountMayWrite)
{
    const RootsFolderCase& c = GetParam();
    rootInstalledFirst();
    const fs::path folder = root / "usr/lib/vst";
    place(folder, rootAccount, 0755, std::nullopt);
    if (c.accessList)
        setAccessAcl(folder, c.accessList);

    EXPECT_EQ(quietRun(user, "install", "comp", { "--vst2Path64", c.spelled(folder) }), c.installed ? 0 : 1) << log();

    EXPECT_EQ(elevations().size(), c.installed ? 1u : 0u) << log();
    EXPECT_EQ(fs::exists(folder / "Comp.dll"), c.installed) << log();
    if (c.installed) {
        EXPECT_EQ(statusOf(folder / "Comp.dll").st_uid, rootAccount);
    }
    // Where the path library's reading of a leading "//" would have led.
    const fs::path stray = fs::path("/") / *std::next(folder.begin(), 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(stray))) << stray;
}

INSTANTIATE_TEST_SUITE_P(Spellings, RootsFolderTest,
    testing::Values(RootsFolderCase { "plain", [](const fs::path& folder) { return folder.string(); }, nullptr, true },
        RootsFolderCase {
            "doubleSlashInFront", [](const fs::path& folder) { return "/" + folder.string(); }, nullptr, true },
        RootsFolderCase { "doubledAndTrailingSlashes",
            [](const fs::path& folder) { return folder.parent_path().string() + "//vst//"; }, nullptr, true },
        RootsFolderCase { "accessListGrantsAnotherAccount", [](const fs::path& folder) { return folder.string(); },
            "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", false }),
    [](const testing::TestParamInfo<RootsFolderCase>& info) { return std::string(info.param.label); });

enum class Machine {
    // Only the server's address lies in the data folder, which is root's and open to nobody.
    fresh,
    // The data folder with the folders all users write in, and nothing in them.
    sharedFoldersAlone,
    // Root's start made the data folder and the folders in it.
    rootStarted,
};

struct FirstInstallCase {
    const char* label;
    Machine machine;
    bool declined;
};

void PrintTo(const FirstInstallCase& c, std::ostream* out)
{
    *out << c.label;
}

class FirstInstallSharedEntriesTest : public RootsPlacesTest, public testing::WithParamInterface<FirstInstallCase> { };

// The user's own plug-in folder needs no rights; what every account loads
// does, in every first install, and costs one prompt. Declined, it is not
// put down as the user's instead.
TEST_P(FirstInstallSharedEntriesTest, AreRootsAfterOnePromptWhileThePluginIsTheUsers)
{
    const FirstInstallCase& c = GetParam();
    serveCompWithPresets();
    if (c.machine == Machine::sharedFoldersAlone)
        sharedFoldersAlone();
    if (c.machine == Machine::rootStarted)
        rootStartedFirst();
    const fs::path own = ownVst2Folder(user);

    const int exitCode = quietRun(user, "install", "comp,bank1", { "--vst2Path64", own.string() }, c.declined);

    EXPECT_EQ(elevations().size(), 1u) << log();
    if (c.declined) {
        EXPECT_EQ(exitCode, 1) << log();
        EXPECT_TRUE(contains(log(), "an administrator must allow")) << log();
        expectNoneOfTheUsers();
        return;
    }
    ASSERT_EQ(exitCode, 0) << log();
    EXPECT_EQ(readFile(own / "Comp.dll"), demoProductFile("Comp")) << log();
    for (const fs::path& entry : treeOf(own))
        EXPECT_EQ(statusOf(entry).st_uid, user) << entry;
    std::vector<const char*> shared = sharedAfterComp;
    shared.push_back("banks/Bank1.bank");
    expectRootsAlone(shared);
}

INSTANTIATE_TEST_SUITE_P(OwnPluginFolder, FirstInstallSharedEntriesTest,
    testing::Values(FirstInstallCase { "freshMachine", Machine::fresh, false },
        FirstInstallCase { "sharedFoldersAlone", Machine::sharedFoldersAlone, false },
        FirstInstallCase { "rootStarted", Machine::rootStarted, false },
        FirstInstallCase { "sharedFoldersAloneDeclined", Machine::sharedFoldersAlone, true },
        FirstInstallCase { "rootStartedDeclined", Machine::rootStarted, true }),
    [](const testing::TestParamInfo<FirstInstallCase>& info) { return std::string(info.param.label); });

// A folder engine tells only by its bytes that it is due: the bank, whose
// step comes first, still goes down through root's client.
TEST_F(RootsPlacesTest, ABankAloneIsRootsWhereOnlyTheEngineCalledForThePrompt)
{
    serveFolderEngine("voices");
    rootInstalledFirst();
    serveFolderEngine("voices, taken anew");

    ASSERT_EQ(quietRun(user, "install", "bank1", {}), 0) << log();

    EXPECT_EQ(elevations().size(), 1u) << log();
    EXPECT_EQ(readFile(dataFolder / "banks/Bank1.bank"), "bank one") << log();
    EXPECT_EQ(readFile(dataFolder / "Tess.core_64/resources/voices.dat"), "voices, taken anew") << log();
    expectRootsAlone({ "banks/Bank1.bank", "Tess.core_64" });
}

struct HeldDownloadCase {
    const char* label;
    // The user's own VST2 folder, else one of root's.
    bool ownFolder;
};

void PrintTo(const HeldDownloadCase& c, std::ostream* out)
{
    *out << c.label;
}

class HeldDownloadTest : public RootsPlacesTest, public testing::WithParamInterface<HeldDownloadCase> { };

// However long a download takes, root's client cannot have gone idle in
// the meantime: there is none before the packages are all there.
TEST_P(HeldDownloadTest, ThePromptComesOnceThePackagesAreThere)
{
    const HeldDownloadCase& c = GetParam();
    serveCompWithPresets();
    rootStartedFirst();
    fs::path folder = root / "usr/lib/vst";
    if (c.ownFolder)
        folder = ownVst2Folder(user);
    else
        place(folder, rootAccount, 0755, std::nullopt);
    server.hold(compPackage);

    const std::unique_ptr<ProgramProcess> program
        = startAs(user, { "--skipUpdate", "--quiet", "install", "--plugins", "comp", "--vst2Path64", folder.string() },
            rightsVariables(elevationFolder));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool requested = false;
    while (!requested && program->isRunning() && std::chrono::steady_clock::now() < deadline)
        requested = server.waitForHeldRequest(std::chrono::milliseconds(200));
    ASSERT_TRUE(requested) << "Comp's package was never asked for" << log();
    EXPECT_TRUE(elevations().empty()) << "asked while Comp's package was still on its way" << log();
    server.releaseHeld();

    ASSERT_EQ(program->wait(), 0) << log();
    EXPECT_EQ(elevations().size(), 1u) << log();
    expectRootsAlone(sharedAfterComp);
    EXPECT_EQ(statusOf(folder / "Comp.dll").st_uid, c.ownFolder ? user : rootAccount) << log();
}

INSTANTIATE_TEST_SUITE_P(SlowServer, HeldDownloadTest,
    testing::Values(HeldDownloadCase { "ownPluginFolder", true }, HeldDownloadCase { "rootsPluginFolder", false }),
    [](const testing::TestParamInfo<HeldDownloadCase>& info) { return std::string(info.param.label); });

struct InTurnCase {
    const char* label;
    bool folderEngine;
};

void PrintTo(const InTurnCase& c, std::ostream* out)
{
    *out << c.label;
}

class OwnPluginFoldersInTurnTest : public RootsPlacesTest, public testing::WithParamInterface<InTurnCase> { };

// Once the first install made what every account loads root's and current,
// the next installs into the accounts' own folders have nothing to ask for.
TEST_P(OwnPluginFoldersInTurnTest, OnlyTheFirstInstallAsks)
{
    const InTurnCase& c = GetParam();
    serveCompWithPresets();
    if (c.folderEngine)
        serveFolderEngine("voices");
    rootStartedFirst();
    const std::map<unsigned, fs::path> folders { { user, ownVst2Folder(user) }, { third, ownVst2Folder(third) } };

    for (const unsigned account : { user, third, user }) {
        SCOPED_TRACE("account " + std::to_string(account));
        EXPECT_EQ(quietRun(account, "install", "comp", { "--vst2Path64", folders.at(account).string() }), 0) << log();
        EXPECT_EQ(elevations().size(), 1u) << log();
        EXPECT_EQ(readFile(folders.at(account) / "Comp.dll"), demoProductFile("Comp"));
        for (const fs::path& entry : treeOf(folders.at(account)))
            EXPECT_EQ(statusOf(entry).st_uid, account) << entry;
    }
    expectRootsAlone(sharedAfterComp);
}

INSTANTIATE_TEST_SUITE_P(TwoUsers, OwnPluginFoldersInTurnTest,
    testing::Values(InTurnCase { "fileEngine", false }, InTurnCase { "folderEngine", true }),
    [](const testing::TestParamInfo<InTurnCase>& info) { return std::string(info.param.label); });

} // namespace
