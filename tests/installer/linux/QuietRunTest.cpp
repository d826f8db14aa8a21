// Quiet runs of the real program, as a script starts it, each in a root folder
// of its own: against a loopback server, from an offline payload beside the
// program, and through a self-update. What lands on disk and which exit code
// the script sees.

#include "installer/linux/ProgramCopies.h"
#include "installer/support/DemoRelease.h"
#include "support/FileContent.h"
#include "support/ProgramProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class QuietRunTest : public testing::Test {
protected:
    QuietRunTest()
    {
        for (const auto& [name, content] : demoReleaseFiles())
            served["/files/releases/" + name] = content;
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms(0700));
        writeFile(dataFolder / "server.txt", server.baseUrl() + "\n");
    }

    // Copies of the program are large: each test's go with it.
    ~QuietRunTest() override
    {
        boost::system::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Without a display; the first-instance lock is the run's own, so the
    // program is the first instance unless told to skip the update.
    std::map<std::string, std::string> environment() const
    {
        auto environment = programEnvironment(root);
        environment["DISPLAY"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        environment["XDG_RUNTIME_DIR"] = (root / "run").string();
        return environment;
    }

    int run(const std::vector<std::string>& arguments, const fs::path& program = VLD_INSTALLER_EXECUTABLE)
    {
        return run(environment(), arguments, program);
    }

    int run(const std::map<std::string, std::string>& environment, const std::vector<std::string>& arguments,
        const fs::path& program = VLD_INSTALLER_EXECUTABLE)
    {
        ProgramProcess process(program.string(), arguments, environment);
        return process.wait();
    }

    std::string log() const { return programLog(root); }

    std::vector<std::string> requestTargets() const
    {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : server.requests())
            targets.push_back(request.target);
        return targets;
    }

    const fs::path root = makeScratchFolder("quiet-run");
    const fs::path dataFolder = root / "var/lib/Vostrelind";
    const fs::path vst3Folder = root / "usr/local/lib/vst3/Vostrelind";
    // Replies by request target; anything else is answered 404.
    std::map<std::string, std::string> served;
    ScriptedHttpServer server { [this](const RecordedRequest& request) {
        ScriptedReply reply;
        const auto found = served.find(request.target);
        if (found == served.end()) {
            reply.statusLine = "HTTP/1.1 404 Not Found";
            return reply;
        }
        // Validators as a web server sends them: a repeated download becomes a conditional request.
        const std::string tag = "\"" + std::to_string(std::hash<std::string> {}(found->second)) + "\"";
        reply.headers = { { "ETag", tag }, { "Last-Modified", "Tue, 14 Nov 2023 10:00:00 GMT" } };
        if (request.header("if-none-match") == tag)
            reply.statusLine = "HTTP/1.1 304 Not Modified";
        else
            reply.body = found->second;
        return reply;
    } };
};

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

    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), "comp");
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

// Twenty attempts per access, and every one fails: the reason is logged once,
// and the run ends through the fatal-error report (exit code -1).
TEST_F(QuietRunTest, LockFolderThatCannotBeMadeIsReportedOnce)
{
    served["/data/getSession?session_id=&quicksync=true"] = R"({"session": {"id": "s", "users": ""}})";
    auto blockedEnvironment = environment();
    fs::remove(root / "tmp");
    writeFile(root / "tmp", "not a folder");
    blockedEnvironment["TMPDIR"] = (root / "home").string();

    EXPECT_EQ(run(blockedEnvironment, { "--skipUpdate", "--quiet", "sync" }), 255) << log();

    const std::string text = log();
    const std::size_t first = text.find("Cannot create folder");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Cannot create folder", first + 1), std::string::npos) << text;
    EXPECT_TRUE(contains(text, "Session: could not get mutex in reasonable time")) << text;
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

    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), "comp");
    EXPECT_EQ(readFile(vst3Folder / "Verb.vst3/Contents/x86_64-linux/Verb.so"), "verb");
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
    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), "comp");
}

} // namespace
