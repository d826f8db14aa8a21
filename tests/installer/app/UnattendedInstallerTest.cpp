// Quiet command-line runs against a loopback server inside the test's
// temporary root: what lands on disk, what is asked of the server, what is
// logged and which exit code comes back.

#include "common/app/UnattendedInstaller.h"

#include "common/data/OnlineDataLoader.h"

#include "installer/support/PackageFixtures.h"
#include "sdk/common/system/VersionFixtures.h"
#include "support/CurlEnvironment.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"
#include "support/ScriptedHttpServer.h"
#include "support/ShortStallTime.h"
#include "support/TemporaryRoot.h"

#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/Session.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

VLD_CURL_ENVIRONMENT();

namespace {

// The engine's entry; its fileName is the stem of the one file in its package and is also accepted
// as a name on the command line.
const std::string engineEntry = R"({"id": "core", "displayName": "Tessaline", "fileName": "Tess",
                                    "packageWindows": "core-1.0.0.zip", "formats": ["tessaline"]})";
// Four products: comp and verb depend on the shared runtime, broken points to a package the server
// does not have (so it answers 404), and dup reuses comp's display name to test which match wins.
const std::string products = R"(
       {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp-1.0.zip",
        "dependencies": ["runtime"], "formats": ["vst3"]},
       {"id": "verb", "displayName": "Verb", "fileName": "Reverb", "packageWindows": "verb-1.0.zip",
        "dependencies": ["runtime"], "formats": ["vst3"]},
       {"id": "broken", "displayName": "Broken", "fileName": "Broken", "packageWindows": "missing.zip",
        "formats": ["vst3"]},
       {"id": "dup", "displayName": "Comp", "fileName": "Dup", "packageWindows": "dup.zip", "formats": ["vst3"]})";

// Builds an index with a single release, the engine entry first when withEngine is set, then the
// products. preview marks that release as a preview, which an install refuses.
std::string catalogue(bool withEngine, bool preview)
{
    return std::string(R"({"releases": [{"version": "65536", "date": "1700000000", "notes": "First", )")
        + (preview ? R"("preview": "true", )" : "") + R"("dependencies": {"runtime": "runtime-1.zip"}, "plugins": [)"
        + (withEngine ? engineEntry + "," : "") + products + "]}]}";
}

const std::string engineFile = makePeFile(makeVersionBlock({ 1, 0, 0, 0 }, {}));

class UnattendedInstallerTest : public testing::Test {
protected:
    UnattendedInstallerTest()
    {
        // Every test starts on a machine where nothing is installed.
        fs::remove_all(dataFolder);
        fs::remove_all(vst3Folder);
        fs::create_directories(dataFolder);
        // Released in the destructor, so every test has a session of its own.
        createSessionSingleton();
        // Keys are full request targets including any query, so the session reply is served only
        // for that exact id; any other id gets 404.
        files = {
            { "/files/releases/index.json", catalogue(true, false) },
            { "/files/releases/core-1.0.0.zip", zipBytes({ { "Tess.core_64", engineFile } }) },
            { "/files/releases/comp-1.0.zip", zipBytes({ { "Comp.vst3_64/Contents/x86_64-linux/Comp.so", "comp" } }) },
            { "/files/releases/verb-1.0.zip",
                zipBytes({ { "Reverb.vst3_64/Contents/x86_64-linux/Reverb.so", "verb" } }) },
            { "/files/releases/runtime-1.zip", zipBytes({ { "lib/runtime.so", "runtime" } }) },
            { "/data/getSession?session_id=secret-1&quicksync=true",
                R"({"session": {"id": "secret-2", "users": [{"email": "ann@x.test", "name": "Ann", "id": "7"}]}})" },
        };
    }

    ~UnattendedInstallerTest() override { releaseSessionSingleton(); }

    // Resumes from where a "Range" asks; a stalling file sends one byte and then nothing.
    ScriptedReply reply(const RecordedRequest& request)
    {
        ScriptedReply answer;
        const auto found = files.find(request.target);
        // Unknown targets get 404 with an empty body; MissingEngine and FailedSync rely on this.
        if (found == files.end()) {
            answer.statusLine = "HTTP/1.1 404 Not Found";
            return answer;
        }
        answer.body = found->second;
        const std::string range = request.header("range");
        // A "Range" of "bytes=1-" gives stoul("1-") = 1, since stoul stops at '-'. For a 100-byte
        // body the reply is 206 with "bytes 1-99/100" and the last 99 bytes.
        if (range.starts_with("bytes=")) {
            const std::size_t from = std::stoul(range.substr(6));
            answer.statusLine = "HTTP/1.1 206 Partial Content";
            answer.headers = { { "Content-Range",
                "bytes " + std::to_string(from) + "-" + std::to_string(answer.body.size() - 1) + "/"
                    + std::to_string(answer.body.size()) } };
            answer.body.erase(0, from);
        }
        // Each reply to a stalling target uses up one count, so a count of 1 stalls only the first
        // request and the resumed request completes.
        const auto stalls = stallingReplies.find(request.target);
        if (stalls != stallingReplies.end() && stalls->second > 0) {
            --stalls->second;
            answer.stallAfter = 1;
        }
        return answer;
    }

    // One quiet run with fresh services, as the normal run builds them.
    int quietRun(std::vector<std::wstring> arguments)
    {
        LogCapture capture;
        // The server keeps requests from all runs of the test; remembering where this run starts
        // lets only its own requests be listed.
        const std::size_t firstRequest = server.requests().size();
        // A copy of the layout with only the web address changed, so every other path is the one
        // the checks use.
        PathLayout layout = PathLayout::get();
        layout.webBaseUrl = fromUtf8(server.baseUrl());
        const ptr<StartupInfo> startupInfo = makePtr<StartupInfo>();
        startupInfo->arguments = std::move(arguments);
        // The declined command client counts each start in prompts, which lets a test check that
        // no question reached the user.
        const ptr<UnattendedInstaller> installer = makePtr<UnattendedInstaller>(makePtr<ErrorHandler>(),
            makePtr<ImmediateTaskExecutor>(), makePtr<ServerApi>(layout.webBaseUrl), makePtr<AffiliateManager>(),
            startupInfo, makeDeclinedCommandClient(&prompts), OnlineDataLoader::create(layout));
        const int exitCode = installer->run();
        // Hands ended transfers back, as the loop that follows a run would.
        pumpPending();
        // Logs and requests are copied into members so the checks can read them after the capture
        // and the installer are gone.
        infos = capture.infos();
        warnings = capture.warnings();
        requests.clear();
        const std::vector<RecordedRequest> all = server.requests();
        // Only this run's targets, in the order they reached the server.
        for (std::size_t i = firstRequest; i < all.size(); ++i)
            requests.push_back(all[i].target);
        return exitCode;
    }

    bool warned(const std::wstring& text) const
    {
        // A warning matches when it contains the text anywhere, not only when it is the whole
        // line.
        return std::any_of(warnings.begin(), warnings.end(),
            [&text](const std::wstring& line) { return line.find(text) != std::wstring::npos; });
    }

    StaticWindowScope window;
    std::map<std::string, std::string> files;
    // How many replies to a target stall.
    std::map<std::string, int> stallingReplies;
    // Declared after files and stallingReplies, which reply() reads, so both exist by the time the
    // server is built and can be called.
    ScriptedHttpServer server { [this](const RecordedRequest& request) { return reply(request); } };
    // Both folders come from the layout's own paths; the constructor clears them before each test.
    const fs::path dataFolder = PathLayout::get().dataFolder;
    const fs::path vst3Folder = PathLayout::get().vst3Folder() / "Vostrelind";
    std::vector<std::wstring> infos;
    std::vector<std::wstring> warnings;
    std::vector<std::string> requests;
    // Starts of root's client, each of which asks the user; root's own runs never ask.
    int prompts = 0;
};

TEST_F(UnattendedInstallerTest, InstallsTheNamedProductThenTheEngine)
{
    // Order of fetches: index, the named product, its dependency, and the engine last.
    EXPECT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"comp" }), 0);

    EXPECT_EQ(requests,
        (std::vector<std::string> { "/files/releases/index.json", "/files/releases/comp-1.0.zip",
            "/files/releases/runtime-1.zip", "/files/releases/core-1.0.0.zip" }));
    // The product folder loses the "_64" of its package name, while the engine file keeps its name
    // as packaged; the runtime goes under the data folder's dependencies.
    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), "comp");
    EXPECT_EQ(readFile(dataFolder / "dependencies/runtime/lib/runtime.so"), "runtime");
    EXPECT_EQ(readFile(dataFolder / "Tess.core_64"), engineFile);
    // Formats not named on the command line stay off, and nothing is stored.
    EXPECT_FALSE(fs::exists(dataFolder / "vostreLind.conf"));
}

TEST_F(UnattendedInstallerTest, SecondProductSharesTheInstalledDependency)
{
    ASSERT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"comp" }), 0);
    // The runtime's write time after the first install; if the second install rewrote the runtime,
    // this time would change.
    const auto runtimeTime = fs::last_write_time(dataFolder / "dependencies/runtime/lib/runtime.so");

    // "Reverb" is verb's fileName, so a file name selects a product too.
    EXPECT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"Reverb" }), 0);

    EXPECT_EQ(readFile(vst3Folder / "Reverb.vst3/Contents/x86_64-linux/Reverb.so"), "verb");
    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), "comp");
    EXPECT_EQ(fs::last_write_time(dataFolder / "dependencies/runtime/lib/runtime.so"), runtimeTime);
}

TEST_F(UnattendedInstallerTest, UninstallRemovesOnlyTheNamedProduct)
{
    // Both products are installed first, so the uninstall has one product to keep.
    ASSERT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"comp,verb" }), 0);

    EXPECT_EQ(quietRun({ L"--quiet", L"uninstall", L"--plugins", L"comp" }), 0);

    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.vst3"));
    EXPECT_TRUE(fs::exists(vst3Folder / "Reverb.vst3"));
    // The engine stays after an uninstall of one product.
    EXPECT_TRUE(fs::exists(dataFolder / "Tess.core_64"));
}

// Names are ids, display names or file names; the first match in catalogue
// order wins ("Comp" is also the display name of "dup"); empty names drop out.
TEST_F(UnattendedInstallerTest, NamesSelectTheFirstMatchingProducts)
{
    EXPECT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"Comp, Reverb,,Tess" }), 0);

    // " Reverb" matches despite its leading space, and "Tess" picks the engine, which is still
    // fetched only once, at the end. The runtime is fetched once although both products need it,
    // and dup.zip is never asked for.
    EXPECT_EQ(requests,
        (std::vector<std::string> { "/files/releases/index.json", "/files/releases/comp-1.0.zip",
            "/files/releases/runtime-1.zip", "/files/releases/verb-1.0.zip", "/files/releases/core-1.0.0.zip" }));
}

struct FailingRun {
    const char* name;
    std::vector<std::wstring> arguments;
    std::wstring warning;
    // Installed anyway, before the run stopped.
    bool compInstalled;
};

// GoogleTest prints a parameter through this, so failures show the row's name instead of its raw
// bytes.
void PrintTo(const FailingRun& row, std::ostream* out)
{
    *out << row.name;
}

class UnattendedInstallerFailureTest : public UnattendedInstallerTest,
                                       public testing::WithParamInterface<FailingRun> { };

TEST_P(UnattendedInstallerFailureTest, EndsWithExitCodeOne)
{
    // Every row exits with 1, logs its warning and leaves comp installed or absent as the row
    // says.
    EXPECT_EQ(quietRun(GetParam().arguments), 1);
    EXPECT_TRUE(warned(GetParam().warning)) << toUtf8(GetParam().warning);
    EXPECT_EQ(fs::exists(vst3Folder / "Comp.vst3"), GetParam().compInstalled);
}

const std::wstring noAction = L"One of \"install\" or \"uninstall\" should follow --quiet";

// The last argument names each instantiated test after its row, which GoogleTest accepts only as
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, UnattendedInstallerFailureTest,
    testing::Values(FailingRun { "UnknownProductStillInstallsTheOthers",
                        { L"--quiet", L"install", L"--plugins", L"comp,nope" }, L"Unknown plugin: \"nope\"", true },
        FailingRun { "ActionMissing", { L"--plugins", L"comp", L"--quiet" }, noAction, false },
        FailingRun { "ActionWithCapital", { L"--quiet", L"Install", L"--plugins", L"comp" }, noAction, false },
        // The failed package does not stop the products after it.
        FailingRun { "PackageAnswered404", { L"--quiet", L"install", L"--plugins", L"broken,comp" }, L"404", true },
        FailingRun { "UnknownNameWithSync", { L"--quiet", L"sync", L"--plugins", L"nope" }, L"Unknown plugin: \"nope\"",
            false }),
    [](const testing::TestParamInfo<FailingRun>& info) { return std::string(info.param.name); });

// A folder from the command line that no command may work in would fail
// every step of its format: the run ends before it loads, fetches or asks
// anything, naming the folder.
struct RefusedFolderRun {
    const char* name;
    std::wstring option;
    std::wstring folder;
    // The folder is taken as a path below the data folder.
    bool belowDataFolder;
    std::wstring refusal;
};

void PrintTo(const RefusedFolderRun& row, std::ostream* out)
{
    *out << row.name;
}

class UnattendedRefusedFolderTest : public UnattendedInstallerTest,
                                    public testing::WithParamInterface<RefusedFolderRun> { };

TEST_P(UnattendedRefusedFolderTest, EndsTheRunBeforeAnythingIsFetchedOrAsked)
{
    const RefusedFolderRun& c = GetParam();
    // Only the first "vst3" formats list is replaced, and it belongs to comp (the engine's comes
    // first but lists another format), so comp alone now also needs vst2 and aax folders.
    std::string& index = files["/files/releases/index.json"];
    const std::string vst3Only = R"("formats": ["vst3"])";
    index.replace(index.find(vst3Only), vst3Only.size(), R"("formats": ["vst2", "vst3", "aax"])");
    // Below the data folder the option text is appended to its path as written, so "/a/../aax"
    // keeps its ".." in the folder passed.
    const std::wstring folder = c.belowDataFolder ? dataFolder.wstring() + c.folder : c.folder;

    EXPECT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"comp", c.option, folder }), 1);

    // The warning gives the refusal, then the folder in double quotes wrapped in single quotes; on
    // failure the first warning is printed to show what was logged.
    EXPECT_TRUE(warned(c.refusal + L"'\"" + folder + L"\"'. Please check installation folders."))
        << toUtf8(warnings.empty() ? L"" : warnings.front());
    // No request and no prompt: the folder is refused before the index is even fetched.
    EXPECT_EQ(requests, std::vector<std::string> {});
    EXPECT_EQ(prompts, 0);
    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.vst3"));
}

INSTANTIATE_TEST_SUITE_P(Rows, UnattendedRefusedFolderTest,
    testing::Values(
        RefusedFolderRun { "RelativeVst2", L"--vst2Path64", L"vst2", false, L"Absolute path required, got: " },
        RefusedFolderRun {
            "AaxWithDotDot", L"--aaxPath", L"/a/../aax", true, L"Relative path elements are not allowed, got: " }),
    [](const testing::TestParamInfo<RefusedFolderRun>& info) { return std::string(info.param.name); });

TEST_F(UnattendedInstallerTest, InstallWithoutProductsInstallsNothing)
{
    // Without --plugins the index is fetched and nothing else, and the run still succeeds.
    EXPECT_EQ(quietRun({ L"--quiet", L"install" }), 0);
    EXPECT_EQ(requests, std::vector<std::string> { "/files/releases/index.json" });
}

TEST_F(UnattendedInstallerTest, MissingEngineInstallsNothing)
{
    files["/files/releases/index.json"] = catalogue(false, false);

    // Without the engine in the index, comp is not fetched either, and only the index request is
    // made.
    EXPECT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"comp" }), 1);

    EXPECT_TRUE(warned(L"Could not find Tessaline in plugin repository."));
    EXPECT_EQ(requests, std::vector<std::string> { "/files/releases/index.json" });
}

// Only an install needs a released version; the other actions work with previews alone.
TEST_F(UnattendedInstallerTest, CatalogueOfPreviewsOnlyFailsOnlyAnInstall)
{
    // comp goes in while the release is a normal one, so the uninstall below has something to
    // remove.
    ASSERT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"comp" }), 0);
    files["/files/releases/index.json"] = catalogue(true, true);

    EXPECT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"verb" }), 1);
    EXPECT_TRUE(warned(L"No releases found"));
    EXPECT_FALSE(fs::exists(vst3Folder / "Reverb.vst3"));

    EXPECT_EQ(quietRun({ L"--quiet", L"uninstall", L"--plugins", L"comp" }), 0);
    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.vst3"));
}

TEST_F(UnattendedInstallerTest, CatalogueThatCannotLoadEndsTheRun)
{
    files.erase("/files/releases/index.json");
    // The index gets a 404, and the run stops after that one request.
    EXPECT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"comp" }), 1);
    EXPECT_EQ(requests, std::vector<std::string> { "/files/releases/index.json" });
}

TEST_F(UnattendedInstallerTest, StalledPackageDownloadResumesAndInstalls)
{
    const ShortStallTime shortStall;
    // comp's first reply sends one byte and stops; the retry resumes from there and gets the rest.
    stallingReplies["/files/releases/comp-1.0.zip"] = 1;

    EXPECT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"comp" }), 0);

    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), "comp");
    EXPECT_TRUE(warned(L"(attempt 1/5)"));
    std::vector<std::string> packageRanges;
    for (const RecordedRequest& request : server.requests()) {
        if (request.target == "/files/releases/comp-1.0.zip")
            packageRanges.push_back(request.header("range"));
    }
    // The first request has no range header, read as empty; the retry asks from byte 1, after the
    // byte already received.
    EXPECT_EQ(packageRanges, (std::vector<std::string> { "", "bytes=1-" }));
}

TEST_F(UnattendedInstallerTest, PackageThatStallsAtEveryAttemptFailsTheRun)
{
    const ShortStallTime shortStall;
    // Six stalls cover all five attempts, so the download never finishes and the run fails with
    // the timeout.
    stallingReplies["/files/releases/comp-1.0.zip"] = 6;

    EXPECT_EQ(quietRun({ L"--quiet", L"install", L"--plugins", L"comp" }), 1);

    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.vst3"));
    EXPECT_TRUE(warned(L"(attempt 5/5)"));
    // The message ends with libcurl's numeric code for a timed-out operation.
    EXPECT_TRUE(warned(L"CURL error: Timeout was reached: " + std::to_wstring(CURLE_OPERATION_TIMEDOUT)));
}

TEST_F(UnattendedInstallerTest, SyncStoresTheSessionWithoutLoggingItsId)
{
    // The old id is saved so the sync sends it; the server answers with a new id and one user.
    getSessionSingleton()->setSessionId(L"secret-1");
    getSessionSingleton()->save();

    EXPECT_EQ(quietRun({ L"--quiet", L"sync" }), 0);

    ASSERT_EQ(requests.size(), 2u);
    // The session is asked for with the old id; the stored file and the singleton then hold the
    // new id.
    EXPECT_EQ(requests[1], "/data/getSession?session_id=secret-1&quicksync=true");
    const std::string stored = readFile(sessionFilePath());
    EXPECT_NE(stored.find("secret-2"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ann@x.test"), std::string::npos) << stored;
    EXPECT_EQ(getSessionSingleton()->getSessionId(), L"secret-2");
    // Both ids begin "secret-", so one search in every info and warning line catches either of
    // them.
    for (const std::vector<std::wstring>* lines : { &infos, &warnings }) {
        for (const std::wstring& line : *lines) {
            EXPECT_EQ(line.find(L"secret-"), std::wstring::npos) << toUtf8(line);
        }
    }
}

TEST_F(UnattendedInstallerTest, FailedSyncReportsTheRequestsError)
{
    // Only the index is served again, so the session request gets 404 and its status shows up in
    // the warnings.
    files.clear();
    files["/files/releases/index.json"] = catalogue(true, false);

    EXPECT_EQ(quietRun({ L"--quiet", L"sync" }), 1);

    EXPECT_TRUE(warned(L"Failed to sync session."));
    EXPECT_TRUE(warned(L"404"));
}

// A session file that cannot be replaced (here a folder stands in its place)
// is a failed sync with its cause, not a fatal error of the whole run.
TEST_F(UnattendedInstallerTest, ASessionFileThatCannotBeWrittenFailsTheSync)
{
    getSessionSingleton()->setSessionId(L"secret-1");
    // A non-empty folder sits at the session file's path; the child keeps it from being an empty
    // directory.
    fs::create_directories(sessionFilePath() / "occupied");

    EXPECT_EQ(quietRun({ L"--quiet", L"sync" }), 1);

    // Removed right after the run, before the checks.
    fs::remove_all(sessionFilePath());
    EXPECT_TRUE(warned(L"Failed to sync session."));
    EXPECT_TRUE(warned(L"Could not replace file."));
}

struct OptionCase {
    const char* name;
    std::vector<std::wstring> arguments;
    std::wstring vst2;
    std::wstring aax;
};

// No fixture: no server, no folders and no session; only option parsing and the configuration
// built from it are used.
class UnattendedOptionTest : public testing::TestWithParam<OptionCase> { };

// A value is the argument after the first exact match; an option that is
// missing or last has none, and an empty folder leaves its format off.
TEST_P(UnattendedOptionTest, FormatsFollowTheirOptions)
{
    const ptr<StartupInfo> info = makePtr<StartupInfo>();
    info->arguments = GetParam().arguments;
    // Every service the run does not need is null, since the test never calls run().
    const ptr<UnattendedInstaller> installer = makePtr<UnattendedInstaller>(
        makePtr<ErrorHandler>(), makePtr<ImmediateTaskExecutor>(), nullptr, nullptr, info, nullptr, nullptr);
    const ptr<Configuration> configuration = installer->configuration();
    EXPECT_EQ(installer->option(L"--vst2Path64"), GetParam().vst2);
    // The test pairs format 0 with the vst2 option and format 4 with the aax option; a format is
    // enabled only when its folder is not empty.
    EXPECT_EQ(configuration->findFormat(0)->enabled, !GetParam().vst2.empty());
    EXPECT_EQ(configuration->findFormat(4)->enabled, !GetParam().aax.empty());
    if (!GetParam().vst2.empty()) {
        EXPECT_EQ(configuration->findFormat(0)->folder, GetParam().vst2);
    }
    if (!GetParam().aax.empty()) {
        EXPECT_EQ(configuration->findFormat(4)->folder, GetParam().aax);
    }
}

// FirstMatchWins keeps "/a", LastArgumentHasNoValue leaves vst2 off, and CaseMatters shows an
// upper-case option is not recognised.
INSTANTIATE_TEST_SUITE_P(Rows, UnattendedOptionTest,
    testing::Values(OptionCase { "Neither", { L"--quiet", L"install" }, L"", L"" },
        OptionCase { "Both", { L"--vst2Path64", L"/v2", L"--aaxPath", L"/aax" }, L"/v2", L"/aax" },
        OptionCase { "FirstMatchWins", { L"--vst2Path64", L"/a", L"--vst2Path64", L"/b" }, L"/a", L"" },
        OptionCase { "LastArgumentHasNoValue", { L"--aaxPath", L"/aax", L"--vst2Path64" }, L"", L"/aax" },
        OptionCase { "CaseMatters", { L"--VST2PATH64", L"/v2" }, L"", L"" }),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

} // namespace
