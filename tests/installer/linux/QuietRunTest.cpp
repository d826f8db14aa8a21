// Quiet runs of the real program, as a script starts it, each in a root folder
// of its own: against a loopback server, from an offline payload beside the
// program, and through a self-update. What lands on disk and which exit code
// the script sees.

#include "installer/linux/QuietRun.h"

#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

class QuietRunTest : public QuietRun { };

struct ExitCase {
    const char* label;
    std::vector<std::string> arguments;
    // Answered 404 although the catalogue lists it.
    std::string missingPackage;
    int exitCode;
    std::string logLine;
};

void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.label;
}

class QuietExitCodeTest : public QuietRunTest, public testing::WithParamInterface<ExitCase> { };

TEST_P(QuietExitCodeTest, ScriptSeesTheOutcome)
{
    const ExitCase& c = GetParam();
    served.erase("/files/releases/" + c.missingPackage);

    EXPECT_EQ(run(c.arguments), c.exitCode) << log();

    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so")) << log();
    EXPECT_TRUE(contains(log(), c.logLine)) << log();
}

INSTANTIATE_TEST_SUITE_P(Runs, QuietExitCodeTest,
    testing::Values(ExitCase { "packageAnswered404", { "--skipUpdate", "--quiet", "install", "--plugins", "comp" },
                        "comp-1.0.zip", 1, "HTTP error code: 404" },
        ExitCase { "unknownAction", { "--skipUpdate", "--quiet", "remove", "--plugins", "comp" }, "", 1,
            R"(One of "install" or "uninstall" should follow --quiet)" }),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.label); });

TEST_F(QuietRunTest, InstalledProductComesWithItsEngineAndDependency)
{
    ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();

    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), demoProductFile("Comp"));
    EXPECT_EQ(readFile(dataFolder / "dependencies/runtime/lib/runtime.so"), "runtime");
    EXPECT_EQ(readVersionInfoStrings(dataFolder / "Tess.core_64").version, 65536u);
    EXPECT_EQ(requestTargets(),
        (std::vector<std::string> { "/files/releases/index.json", "/files/releases/comp-1.0.zip",
            "/files/releases/runtime-1.zip", "/files/releases/core-1.0.0.zip" }));
}

// A hostile or broken server's catalogue: read like any unreadable one, twice
// (the second time forced), without exhausting the stack.
TEST_F(QuietRunTest, DeeplyNestedCatalogueFailsTheInstallCleanly)
{
    served["/files/releases/index.json"] = std::string(200'000, '[') + std::string(200'000, ']');

    EXPECT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 1) << log();

    EXPECT_TRUE(contains(log(), "Could not load plugin information.")) << log();
    EXPECT_TRUE(contains(log(), "JSON nested too deeply")) << log();
    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.vst3"));
}

// A root made for one user has no "tmp": the session's lock folder needs one.
TEST_F(QuietRunTest, SyncInAFreshRootWithoutTmpStoresTheSession)
{
    served["/data/getSession?session_id=&quicksync=true"]
        = R"({"session": {"id": "fresh-session", "users": [{"email": "ann@x.test", "name": "Ann"}]}})";
    auto freshEnvironment = environment();
    fs::remove(root / "tmp");
    freshEnvironment["TMPDIR"] = (root / "home").string();

    EXPECT_EQ(run(freshEnvironment, { "--skipUpdate", "--quiet", "sync" }), 0) << log();

    const std::string session = readFile(dataFolder / "session");
    EXPECT_TRUE(contains(session, "fresh-session")) << session;
    EXPECT_TRUE(contains(session, "ann@x.test")) << session;
    EXPECT_FALSE(contains(log(), "Cannot create folder")) << log();
}

// Every access fails to open the lock: the reason is logged once, and the
// sync goes on without the lock.
TEST_F(QuietRunTest, LockFolderThatCannotBeMadeIsReportedOnce)
{
    served["/data/getSession?session_id=&quicksync=true"] = R"({"session": {"id": "s", "users": ""}})";
    auto blockedEnvironment = environment();
    fs::remove(root / "tmp");
    writeFile(root / "tmp", "not a folder");
    blockedEnvironment["TMPDIR"] = (root / "home").string();

    EXPECT_EQ(run(blockedEnvironment, { "--skipUpdate", "--quiet", "sync" }), 0) << log();

    const std::string text = log();
    const std::size_t first = text.find("Cannot create folder");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Cannot create folder", first + 1), std::string::npos) << text;
    EXPECT_TRUE(contains(text, "Session: going on without the mutex 'vld_session': its lock file could not be opened"))
        << text;
    EXPECT_TRUE(contains(readFile(dataFolder / "session"), "\"id\": \"s\"")) << text;
}

// The payload stands in for the server: the catalogue and the packages come
// from the cache it fills, and the server is never asked.
TEST_F(QuietRunTest, PayloadBesideTheProgramInstallsWithoutTheServer)
{
    const fs::path program = root / "download" / "Vostrelind Installer";
    linkProgram(VLD_INSTALLER_EXECUTABLE, program);
    writeZip(program.parent_path() / "payload.dat", demoReleaseFiles());
    // What an earlier online run left: it would make the next one trust the old catalogue.
    writeFile(dataFolder / "cache/index.json", "{}");
    writeFile(dataFolder / "cache/index.json.meta", "Tue, 14 Nov 2023 10:00:00 GMT\n\"old\"\n");

    EXPECT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", demoProducts }, program), 0) << log();

    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), demoProductFile("Comp"));
    EXPECT_EQ(readFile(vst3Folder / "Verb.vst3/Contents/x86_64-linux/Verb.so"), demoProductFile("Verb"));
    EXPECT_TRUE(fs::exists(dataFolder / "Tess.core_64"));
    EXPECT_EQ(readFile(dataFolder / "cache/index.json"), served["/files/releases/index.json"]);
    EXPECT_FALSE(fs::exists(dataFolder / "cache/index.json.meta"));
    EXPECT_TRUE(contains(log(), "Deploying payload from " + (program.parent_path() / "payload.dat").string())) << log();
    EXPECT_EQ(requestTargets(), std::vector<std::string> {});
}

// The copy in the data folder finds a newer one on the server: a quiet run
// puts it in place and ends with 2 without starting it; the script's next run
// is the newer copy, which installs.
TEST_F(QuietRunTest, OlderInstalledCopyIsReplacedAndTheNextRunInstalls)
{
    const fs::path installed = dataFolder / "Vostrelind Installer.exe";
    linkProgram(VLD_INSTALLER_EXECUTABLE, installed);
    const std::uint32_t olderVersion = readVersionInfoStrings(installed).version;
    const std::uint32_t newerVersion = olderVersion + 1;
    served["/files/Vostrelind%20Installer.exe"] = programWithVersion(VLD_INSTALLER_EXECUTABLE, newerVersion);
    const std::vector<std::string> arguments { "--quiet", "install", "--plugins", "comp" };

    EXPECT_EQ(run(arguments, installed), 2) << log();

    EXPECT_EQ(readVersionInfoStrings(installed).version, newerVersion);
    EXPECT_EQ(readVersionInfoStrings(dataFolder / "installer.old").version, olderVersion);
    EXPECT_EQ(static_cast<unsigned>(fs::status(installed).permissions()) & 0777u, 0755u);
    EXPECT_TRUE(contains(log(), "Web version:      " + std::to_string(newerVersion))) << log();
    EXPECT_TRUE(contains(log(), "Updating installer from web version")) << log();
    EXPECT_FALSE(contains(log(), "Relaunching new version...")) << log();
    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.vst3"));

    EXPECT_EQ(run(arguments, installed), 0) << log();

    EXPECT_TRUE(contains(log(), "Ignoring web version since it seems older")) << log();
    EXPECT_FALSE(fs::exists(dataFolder / "installer.old"));
    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), demoProductFile("Comp"));
}

// A VST2 folder directly below the root ("/vst"): the plug-in lands one level
// further down, which the commands' guard accepts. The run gets such a folder
// of its own: a private mount namespace with an empty file system on "/mnt".
TEST_F(QuietRunTest, AVst2FolderDirectlyBelowTheRootTakesInstallsAndRemovals)
{
    addProduct("delay", "Delay", "vst2", { { "Delay.vst2_64", "delay" } });
    const std::string program = VLD_INSTALLER_EXECUTABLE;
    const std::string script = "mount -t tmpfs vld-vst2 /mnt || exit 77\n"
                               "\"$0\" --skipUpdate --quiet install --plugins delay --vst2Path64 /mnt || exit 11\n"
                               "test \"$(cat /mnt/Delay.dll)\" = delay || exit 12\n"
                               "\"$0\" --skipUpdate --quiet uninstall --plugins delay --vst2Path64 /mnt || exit 13\n"
                               "test ! -e /mnt/Delay.dll || exit 14\n";
    auto environment = programEnvironment(root);
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    environment["XDG_RUNTIME_DIR"] = (root / "run").string();
    ProgramProcess run(
        "/usr/bin/unshare", { "--mount", "--propagation", "private", "/bin/sh", "-c", script, program }, environment);
    const int exitCode = run.wait();
    if (exitCode == 77 || exitCode == 1)
        GTEST_SKIP() << "no private mount namespace here: " << run.errorOutput();
    EXPECT_EQ(exitCode, 0) << log();
    EXPECT_FALSE(contains(log(), "Cannot unzip into root")) << log();
}

// A machine where root ran the program first, so the data folder is root's
// and shared, the engine and the runtime root's and current, and then an
// ordinary user installs a product into its own plug-in folder: nothing
// shared to write, so nothing to ask.
class SharedMachineTest : public QuietRunTest { };

TEST_F(SharedMachineTest, AnotherUserInstallsWithoutAskingForRights)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user";
    // Root's runs leave what a machine has: a self-updated copy, a product, the engine.
    served["/files/Vostrelind%20Installer.exe"] = programBytes(VLD_INSTALLER_EXECUTABLE);
    run({ "--quiet", "install", "--plugins", "comp" });
    ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();
    ASSERT_EQ(::chown(vst3Folder.c_str(), nobody, nobody), 0);
    const std::size_t rootsLines = log().size();
    // Confirmed an hour ago, so a run that took root's catalogue for its own
    // would ask whether it changed and stamp its side file.
    const fs::path meta = dataFolder / "cache/index.json.meta";
    fs::last_write_time(meta, fs::last_write_time(meta) - 3600);
    const std::size_t rootsRequests = server.requests().size();
    const fs::path catalogue = dataFolder / "cache/index.json";
    const std::string rootsCatalogue = readFile(catalogue);
    const std::string rootsMeta = readFile(meta);

    EXPECT_EQ(runAsNobody({ "--skipUpdate", "--quiet", "install", "--plugins", "verb" }), 0) << log();

    const std::string lines = log().substr(rootsLines);
    EXPECT_EQ(readFile(vst3Folder / "Verb.vst3/Contents/x86_64-linux/Verb.so"), demoProductFile("Verb")) << lines;
    for (const char* unwanted : { "Launching process", "Could not set permissions", "failed on", "Unexpected error",
             "Could not execute command" })
        EXPECT_FALSE(contains(lines, unwanted)) << unwanted << "\n" << lines;
    // Root's catalogue holds the name in the cache: the user's own copy goes
    // into the user's own folder, and root's and its side file stay as they were.
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_GT(requests.size(), rootsRequests);
    EXPECT_EQ(requests[rootsRequests].target, "/files/releases/index.json");
    EXPECT_TRUE(contains(lines, "Downloading '" + catalogue.string() + "' into '")) << lines;
    EXPECT_EQ(readFile(catalogue), rootsCatalogue);
    EXPECT_EQ(readFile(meta), rootsMeta);
    EXPECT_FALSE(contains(lines, "Could not load")) << lines;
}

// What every user's processes start or load stays the owner's to change,
// though it lies in the shared data folder.
TEST_F(SharedMachineTest, EngineAndSelfUpdateAreNotWritableByOthers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to ask as another user";
    served["/files/Vostrelind%20Installer.exe"] = programBytes(VLD_INSTALLER_EXECUTABLE);
    run({ "--quiet", "install", "--plugins", "comp" });
    ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();
    ::chmod(processRoot().path().c_str(), 0711);

    // A download too: others may replace it, never change it.
    for (const char* name : { "Tess.core_64", "installer.update", "Vostrelind Installer.exe", "cache/index.json" }) {
        ASSERT_TRUE(fs::exists(dataFolder / name)) << name << "\n" << log();
        EXPECT_FALSE(nobodyMayWrite(dataFolder / name)) << name;
    }
}

// The session lock is root's and closed to others: the sync that another
// user runs goes on without it, with a warning, and stores its session.
TEST_F(SharedMachineTest, ASyncBesideALockFileClosedToItStoresTheSession)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user";
    served["/data/getSession?session_id=&quicksync=true"]
        = R"({"session": {"id": "fresh", "users": [{"email": "ann@x.test", "name": "Ann", "id": "7"}]}})";
    const fs::path locks = root / "tmp" / "vostrelind-locks";
    fs::create_directories(locks);
    fs::permissions(locks, fs::perms(01777));
    writeFile(locks / "vld_session", "");
    fs::permissions(locks / "vld_session", fs::perms(0600));
    ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();

    EXPECT_EQ(runAsNobody({ "--skipUpdate", "--quiet", "sync" }), 0) << log();

    EXPECT_TRUE(contains(log(), "Session: going on without the mutex 'vld_session': its lock file cannot be used"))
        << log();
    EXPECT_FALSE(contains(log(), "Failed to sync session.")) << log();
    EXPECT_NE(readFile(dataFolder / "session").find("\"id\": \"fresh\""), std::string::npos) << log();
}

} // namespace
