// A product's whole road through the engine, headless: the catalogue and the
// packages come from a loopback server, everything lands inside the test's
// temporary root, and every task runs at once on the calling thread.

#include "common/data/OnlineDataLoader.h"
#include "common/engine/PluginRepository.h"
#include "common/system/DownloadTask.h"

#include "installer/support/PackageFixtures.h"
#include "sdk/common/system/VersionFixtures.h"
#include "support/CurlEnvironment.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

VLD_CURL_ENVIRONMENT();

namespace {

// 0x00010000 is 65536, the catalogue's regular release 1.0.0; the preview's 65792 is 0x00010100.
constexpr std::uint32_t v1_0_0 = 0x00010000;

// Two releases: 1.0.0 and the preview 1.1.0, which only brings a new engine.
const std::string catalogue = R"({
  "releases": [
    {"version": "65792", "date": "1700086400", "notes": "Preview", "preview": "true",
     "plugins": [{"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core-1.1.0.zip",
                  "formats": ["tessaline"]}]},
    {"version": "65536", "date": "1700000000", "notes": "First release",
     "dependencies": {"runtime": "runtime-1.zip"},
     "plugins": [
       {"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core-1.0.0.zip",
        "formats": ["tessaline"]},
       {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "Comp 1.0.zip",
        "packagePresets": "comp-presets.zip", "dependencies": ["runtime"], "formats": ["vst2", "vst3"]},
       {"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb-1.0.zip",
        "dependencies": ["runtime"], "formats": ["vst2", "vst3"]},
       {"id": "strings", "displayName": "Strings", "fileName": "Strings", "packageWindows": "strings.zip",
        "formats": ["bank"]}
     ]}
  ]
})";

// Version-stamped file served as Comp.vst2_64 and expected at vst2Folder/Comp.dll.
const std::string compDll = makePeFile(makeVersionBlock({ 1, 0, 0, 0 }, {}));
const std::string engineFile = makePeFile(makeVersionBlock({ 1, 0, 0, 3 }, {}));

// Maps each request target to its body; the space in "Comp 1.0.zip" arrives encoded as %20, and
// archive members are named by fileName plus format package name.
std::map<std::string, std::string> serverFiles()
{
    return {
        { "/files/releases/index.json", catalogue },
        { "/files/releases/core-1.0.0.zip", zipBytes({ { "Tess.core_64", engineFile } }) },
        { "/files/releases/Comp%201.0.zip",
            zipBytes({ { "Comp.vst2_64", compDll }, { "Comp.vst3_64/Contents/x86_64-linux/Comp.so", "comp vst3" },
                { "Comp.vst3_64/Contents/Resources/moduleinfo.json", "{}" },
                { "Comp.aaxplugin/Contents/x64/Comp.aaxplugin", "not for this machine" } }) },
        { "/files/releases/comp-presets.zip", zipBytes({ { "Warm.preset", "warm" }, { "Bright.preset", "bright" } }) },
        { "/files/releases/runtime-1.zip", zipBytes({ { "lib/runtime.so", "runtime" }, { "README", "shared" } }) },
        { "/files/releases/verb-1.0.zip",
            zipBytes(
                { { "Verb.vst2_64", "verb vst2" }, { "Verb.vst3_64/Contents/x86_64-linux/Verb.so", "verb vst3" } }) },
    };
}

class InstallEndToEndTest : public testing::Test {
protected:
    // Builds an OnlineDataLoader from a copy of the global layout whose web base URL points at the
    // loopback server, so only this loader talks to it.
    InstallEndToEndTest()
    {
        fs::create_directories(PathLayout::get().dataFolder);
        PathLayout layout = PathLayout::get();
        layout.webBaseUrl = fromUtf8(server.baseUrl());
        loader = OnlineDataLoader::create(layout);
        // Giving vst2 a folder under the process root also enables it; vst3 and aax keep their
        // defaults.
        configuration->setFormatPath(0, vst2Folder.wstring());
        repository = makePtr<PluginRepository>(loader, configuration, makePtr<Session>(), executor, errorHandler);
        // Any reported error fails the test at once.
        errorHandler->errorReported().connect(
            token, [this](Severity, const Error& error) { ADD_FAILURE() << toUtf8(error.toString()); });
    }

    // Unknown targets get 404. The ETag is the quoted std::hash of the body, so a repeat request
    // sending that tag gets a bodyless 304, and any other request gets the body with the ETag and
    // a fixed Last-Modified.
    static ScriptedReply reply(const std::map<std::string, std::string>& files, const RecordedRequest& request)
    {
        ScriptedReply answer;
        const auto found = files.find(request.target);
        if (found == files.end()) {
            answer.statusLine = "HTTP/1.1 404 Not Found";
            return answer;
        }
        const std::string eTag = "\"" + std::to_string(std::hash<std::string>()(found->second)) + "\"";
        if (request.header("if-none-match") == eTag) {
            answer.statusLine = "HTTP/1.1 304 Not Modified";
            answer.announceLength = false;
            return answer;
        }
        answer.headers = { { "ETag", eTag }, { "Last-Modified", "Tue, 14 Nov 2023 22:13:20 GMT" } };
        answer.body = found->second;
        return answer;
    }

    // Installs release 1.0.0 of the product, using the shared executor, loader and declined
    // command client.
    void install(const wchar_t* id)
    {
        repository->findPlugin(id)->install(v1_0_0, executor, repository, commandClient, loader, errorHandler);
        // Hands the ended transfers back, as the main loop of a run would.
        pumpPending();
    }

    void uninstall(const wchar_t* id)
    {
        repository->findPlugin(id)->uninstall(executor, commandClient);
        pumpPending();
    }

    // Targets of the server's requests from index first onward, with conditional ones tagged so
    // tests can tell revalidations from downloads.
    std::vector<std::string> requestsSince(std::size_t first) const
    {
        std::vector<std::string> lines;
        const std::vector<RecordedRequest> all = server.requests();
        for (std::size_t i = first; i < all.size(); ++i)
            lines.push_back(all[i].target + (all[i].hasHeader("if-none-match") ? " (conditional)" : ""));
        return lines;
    }

    // Keeps only logged commands and replaces every occurrence of the process root with "<root>",
    // so expectations do not depend on the temporary folder.
    std::vector<std::wstring> commandLines(const LogCapture& log) const
    {
        const std::wstring root = fs::path(processRoot().path()).wstring();
        std::vector<std::wstring> lines;
        for (std::wstring line : log.infos()) {
            if (!line.starts_with(L"Executing command: "))
                continue;
            for (std::size_t at = line.find(root); at != std::wstring::npos; at = line.find(root))
                line.replace(at, root.size(), L"<root>");
            lines.push_back(line);
        }
        return lines;
    }

    StaticWindowScope window;
    // Declared before server so it is built before the server's handler can read it.
    const std::map<std::string, std::string> files = serverFiles();
    ScriptedHttpServer server { [this](const RecordedRequest& request) { return reply(files, request); } };
    const fs::path dataFolder = PathLayout::get().dataFolder;
    const fs::path vst2Folder = processRoot().path() / "home/user/vst2";
    // Default VST3 location with the Vostrelind subfolder, where VST3 bundles land until the path
    // is changed.
    const fs::path vst3Folder = PathLayout::get().vst3Folder() / "Vostrelind";
    ptr<DataLoader> loader;
    ptr<Configuration> configuration = makePtr<Configuration>();
    ptr<TaskExecutor> executor = makePtr<ImmediateTaskExecutor>();
    ptr<ErrorHandler> errorHandler = makePtr<ErrorHandler>();
    ptr<CommandClient> commandClient = makeDeclinedCommandClient();
    ptr<PluginRepository> repository;
    ptr<int> token = makePtr<int>();
};

TEST_F(InstallEndToEndTest, InstallSecondProductUninstallAndMoveTheVst3Folder)
{
    // Four products, latest 1.0.0 because 1.1.0 is a preview, and nothing installed yet.
    ASSERT_TRUE(repository->reload());
    ASSERT_EQ(repository->getPlugins().size(), 4u);
    EXPECT_EQ(repository->getLatestRelease().version, v1_0_0);
    EXPECT_EQ(repository->getInstalledVersion(), 0u);
    // The copy holds release 1.0.0's list, compact, every scalar a string, slashes escaped by the writer.
    EXPECT_EQ(readFile(dataFolder / "index.json"),
        R"({"plugins":[{"id":"core","displayName":"Tessaline","fileName":"Tess","packageWindows":)"
        R"("core-1.0.0.zip","formats":["tessaline"]},{"id":"comp","displayName":"Comp","fileName":"Comp",)"
        R"("packageWindows":"Comp 1.0.zip","packagePresets":"comp-presets.zip","dependencies":["runtime"],)"
        R"("formats":["vst2","vst3"]},{"id":"verb","displayName":"Verb","fileName":"Verb","packageWindows":)"
        R"("verb-1.0.zip","dependencies":["runtime"],"formats":["vst2","vst3"]},{"id":"strings",)"
        R"("displayName":"Strings","fileName":"Strings","packageWindows":"strings.zip","formats":["bank"]}]})"
        "\n");

    // The engine first, as the product list does when nothing is installed.
    install(L"core");
    // The engine lands in the data folder under its fileName and package name.
    EXPECT_EQ(readFile(dataFolder / "Tess.core_64"), engineFile);
    EXPECT_EQ(repository->getInstalledVersion(), v1_0_0);
    EXPECT_TRUE(fs::is_directory(PathLayout::get().presetsFolder));

    // Captured from here on, so commandLines sees only the commands of the later installs.
    LogCapture log;
    std::size_t firstRequest = server.requests().size();
    const ptr<Plugin> comp = repository->findPlugin(L"comp");
    install(L"comp");
    // Three downloads in order: the product's package, its shared dependency, then its presets.
    EXPECT_EQ(requestsSince(firstRequest),
        (std::vector<std::string> {
            "/files/releases/Comp%201.0.zip", "/files/releases/runtime-1.zip", "/files/releases/comp-presets.zip" }));
    // The factory presets last, after the steps that may need rights.
    EXPECT_EQ(commandLines(log),
        (std::vector<std::wstring> {
            L"Executing command: [unzip, <root>/var/lib/Vostrelind/cache/Comp 1.0.zip, Comp.vst2_64, "
            L"<root>/home/user/vst2/Comp.dll]",
            L"Executing command: [unzip, <root>/var/lib/Vostrelind/cache/Comp 1.0.zip, Comp.vst3_64, "
            L"<root>/usr/local/lib/vst3/Vostrelind/Comp.vst3]",
            L"Executing command: [create, <root>/var/lib/Vostrelind/dependencies]",
            L"Executing command: [unzip, <root>/var/lib/Vostrelind/cache/runtime-1.zip, , "
            L"<root>/var/lib/Vostrelind/dependencies/runtime]",
            L"Executing command: [create, <root>/var/lib/Vostrelind/presets/comp]",
            L"Executing command: [unzip, <root>/var/lib/Vostrelind/cache/comp-presets.zip, , "
            L"<root>/var/lib/Vostrelind/presets/comp/Factory Presets]",
        }));
    // The vst2 member is renamed with the dll extension, the vst3 folder member becomes a .vst3
    // bundle.
    EXPECT_EQ(readFile(vst2Folder / "Comp.dll"), compDll);
    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), "comp vst3");
    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/Resources/moduleinfo.json"), "{}");
    // The aaxplugin member is skipped because the aax row is off by default.
    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.aaxplugin"));
    EXPECT_EQ(readFile(dataFolder / "presets/comp/Factory Presets/Warm.preset"), "warm");
    EXPECT_EQ(readFile(dataFolder / "dependencies/runtime/lib/runtime.so"), "runtime");
    // The marker holds the dependency's package name, which a later product with the same
    // dependency can match.
    EXPECT_EQ(readFile(dataFolder / "dependencies/runtime.installed"), "runtime-1.zip");
    // The VST3 bundle carries no version stamp, so it counts as 1 and is the lowest.
    EXPECT_EQ(comp->installedVersion, 1u);
    // No work is left pending for comp.
    EXPECT_FALSE(comp->hasTasks());

    // A second product with the same dependency: neither downloaded nor unpacked again.
    const auto runtimeTime = fs::last_write_time(dataFolder / "dependencies/runtime/README");
    firstRequest = server.requests().size();
    const std::size_t commandsBefore = commandLines(log).size();
    install(L"verb");
    // The dependency's fetch of the first product may still be held by the
    // loader's queue (then it is handed out again) or be gone (then the server
    // is asked conditionally); either way nothing is downloaded.
    const std::vector<std::string> verbRequests = requestsSince(firstRequest);
    ASSERT_FALSE(verbRequests.empty());
    EXPECT_EQ(verbRequests[0], "/files/releases/verb-1.0.zip");
    for (std::size_t i = 1; i < verbRequests.size(); ++i)
        EXPECT_EQ(verbRequests[i], "/files/releases/runtime-1.zip (conditional)");
    EXPECT_LE(verbRequests.size(), 2u);
    const std::vector<std::wstring> verbCommands = commandLines(log);
    // Only two commands are added, the last one unpacking verb's package, and the README's
    // unchanged time shows the runtime was not unpacked again.
    ASSERT_EQ(verbCommands.size(), commandsBefore + 2);
    EXPECT_TRUE(verbCommands.back().starts_with(L"Executing command: [unzip, <root>/var/lib/Vostrelind/cache/verb"));
    EXPECT_EQ(fs::last_write_time(dataFolder / "dependencies/runtime/README"), runtimeTime);
    EXPECT_EQ(readFile(vst3Folder / "Verb.vst3/Contents/x86_64-linux/Verb.so"), "verb vst3");

    // Uninstalling removes the product's own files; presets and the shared dependency stay.
    uninstall(L"comp");
    EXPECT_FALSE(fs::exists(vst2Folder / "Comp.dll"));
    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.vst3"));
    EXPECT_FALSE(comp->isInstalled());
    EXPECT_TRUE(fs::exists(dataFolder / "presets/comp/Factory Presets/Warm.preset"));
    // The runtime marker survives since verb still uses the dependency.
    EXPECT_EQ(readFile(dataFolder / "dependencies/runtime.installed"), "runtime-1.zip");
    EXPECT_TRUE(fs::exists(vst3Folder / "Verb.vst3"));

    // A new VST3 folder: the product's VST3 bundle leaves the old folder for the new one.
    const fs::path newVst3Folder = processRoot().path() / "opt/vst3";
    // verb is uninstalled before the VST3 path changes, then installed again to land in the new
    // folder.
    uninstall(L"verb");
    configuration->setFormatPath(1, newVst3Folder.wstring());
    // Saved to the data folder's configuration file, which is read back below to confirm the new
    // folder.
    configuration->save((dataFolder / configurationFileName).wstring());
    install(L"verb");
    const ptr<Plugin> verb = repository->findPlugin(L"verb");
    EXPECT_FALSE(fs::exists(vst3Folder / "Verb.vst3"));
    EXPECT_EQ(readFile(newVst3Folder / "Verb.vst3/Contents/x86_64-linux/Verb.so"), "verb vst3");
    EXPECT_EQ(readFile(vst2Folder / "Verb.dll"), "verb vst2");
    EXPECT_TRUE(verb->isInstalled());
    // The saved file keeps the new vst3 folder in row index 1.
    EXPECT_EQ(Configuration::load((dataFolder / configurationFileName).wstring()).formatSettings[1].folder,
        newVst3Folder.wstring());
}

// Another account's files in the shared download cache: its own package with a
// ".meta" that carries the server's real ETag, or a ".part" of its own.
struct PlantedCacheCase {
    const char* name;
    // Cache file names to plant, each a key of the planted map in the test.
    std::vector<std::string> plantedNames;
};

// Lets gtest print a case by its name.
void PrintTo(const PlantedCacheCase& plantedCase, std::ostream* out)
{
    *out << plantedCase.name;
}

class PlantedCacheTest : public InstallEndToEndTest, public testing::WithParamInterface<PlantedCacheCase> { };

TEST_P(PlantedCacheTest, PackageIsDownloadedAfreshAndInstalled)
{
    // chown to another account works only for root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant files as another account";
    // Downloads of the tests before, confirmed in this run, would be kept.
    clearMachine();
    ASSERT_TRUE(repository->reload());
    const fs::path cache = dataFolder / "cache";
    const std::string package = "Comp 1.0.zip";
    const std::string served = files.at("/files/releases/Comp%201.0.zip");
    // Computed as reply does, so the planted .meta matches what the server would answer and, if
    // used, would turn the download into a 304.
    const std::string eTag = "\"" + std::to_string(std::hash<std::string>()(served)) + "\"";
    const std::map<std::string, std::string> planted {
        { package,
            zipBytes({ { "Comp.vst2_64", "planted" }, { "Comp.vst3_64/Contents/x86_64-linux/Comp.so", "planted" } }) },
        { package + ".meta", "Tue, 14 Nov 2023 22:13:20 GMT\n" + eTag + "\n" }, { package + ".part", "planted" }
    };
    // Each planted file goes to another account and is dated an hour before programStartTime.
    for (const std::string& name : GetParam().plantedNames) {
        writeFile(cache / name, planted.at(name));
        ASSERT_EQ(::chown((cache / name).c_str(), 65534, 65534), 0);
        fs::last_write_time(cache / name, programStartTime - 3600);
    }

    const std::size_t firstRequest = server.requests().size();
    install(L"comp");

    // The package is fetched from the server despite the planted files.
    const std::vector<std::string> requests = requestsSince(firstRequest);
    EXPECT_NE(std::find(requests.begin(), requests.end(), "/files/releases/Comp%201.0.zip"), requests.end());
    struct stat status { };
    // The cache file now belongs to the effective user and holds the served bytes, not the planted
    // ones.
    ASSERT_EQ(::stat((cache / package).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(readFile(cache / package), served);
    // What got installed comes from the served package.
    EXPECT_EQ(readFile(vst2Folder / "Comp.dll"), compDll);
    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), "comp vst3");
    EXPECT_TRUE(repository->findPlugin(L"comp")->isInstalled());
}

// One case plants a package with its .meta, the other only a .part file.
INSTANTIATE_TEST_SUITE_P(Cache, PlantedCacheTest,
    testing::Values(PlantedCacheCase { "CachedPackage", { "Comp 1.0.zip", "Comp 1.0.zip.meta" } },
        PlantedCacheCase { "PartialDownload", { "Comp 1.0.zip.part" } }),
    [](const testing::TestParamInfo<PlantedCacheCase>& info) { return std::string(info.param.name); });

} // namespace
