// What another account can fill or move in the shared data folder, with the
// real program: the user's own files that another program of the user saved
// there, root's downloads, a folder of the earlier layout, the catalogue and
// the draft of root's marker. None of it is ever run, installed, unpacked,
// read as the catalogue or counted as installed by the user's next runs or
// by root's elevated client.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

const std::string othersPlugin = "another account's plug-in";

// A newer build than the program under test, which notes each of its runs in
// the data folder: the program another account wants the user to run.
const std::string& othersProgram()
{
    static const std::string bytes = programBytes(testHelpers / "updater_probe_next");
    return bytes;
}

class SharedFolderContentTest;

struct ContentCase {
    const char* name;
    std::function<void(SharedFolderContentTest&)> setUp;
    // As the other account; on a program that keeps it out, the attempt fails.
    std::function<void(SharedFolderContentTest&)> attempt;
    std::function<void(SharedFolderContentTest&)> userRuns;
    std::function<void(SharedFolderContentTest&)> outcome;
};

void PrintTo(const ContentCase& c, std::ostream* out)
{
    *out << c.name;
}

class SharedFolderContentTest : public SharedDataFolderTest, public testing::WithParamInterface<ContentCase> {
public:
    static std::vector<ContentCase> cases();

protected:
    void SetUp() override
    {
        SharedDataFolderTest::SetUp();
        if (IsSkipped())
            return;
        place(intruder, other, 0700, std::nullopt);
    }

    // The user's run of the program, or of the copy given. A machine without
    // a server address of its own asks the vendor's server, which this run
    // reaches only through a proxy on the loopback that refuses the tunnel.
    int userRun(const std::vector<std::string>& arguments, const fs::path& copy = {})
    {
        auto variables = rightsVariables(elevationFolder);
        variables["https_proxy"] = "http://127.0.0.1:" + std::to_string(server.port());
        return runAs(user, arguments, variables, copy);
    }

    void rootInstalled() { ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log(); }

    void userInstalled()
    {
        rootStartedFirst();
        pluginFolderOf(user);
        ASSERT_EQ(install(user, "comp"), 0) << log();
        engine = readFile(dataFolder / "Tess.core_64");
    }

    // What a host program of the user saves in a shared folder: its widest
    // mode, left to what the folder hands on.
    void userFile(const fs::path& path)
    {
        EXPECT_EQ(actAs(user, { "/bin/sh", "-c", "umask 0 && : > \"$1\"", "sh", path.string() }), 0) << path;
    }

    // The other account writes into a file it did not make, without creating one.
    void fillAsOther(const fs::path& file, const std::string& bytes)
    {
        const fs::path own = intruder / "bytes";
        place(own, other, 0600, bytes);
        actAs(other, { "/usr/bin/dd", "if=" + own.string(), "of=" + file.string(), "conv=nocreat", "status=none" });
    }

    void moveAsOther(const fs::path& from, const fs::path& to)
    {
        actAs(other, { "/usr/bin/mv", "-f", "-T", from.string(), to.string() });
    }

    // The other account's own file, moved over an entry.
    void putAsOther(const fs::path& target, const std::string& bytes)
    {
        const fs::path own = intruder / target.filename();
        place(own, other, 0644, bytes);
        moveAsOther(own, target);
    }

    // Quiet starts that update the program first, and then one of the copy
    // installed, as a script goes on after the exit code 2.
    void updatingRuns(int runs)
    {
        const std::vector<std::string> arguments { "--quiet", "uninstall", "--plugins", "verb" };
        for (int i = 0; i < runs; ++i)
            userRun(arguments);
        userRun(arguments, installedCopy);
    }

    void expectOthersProgramNeverRan()
    {
        EXPECT_FALSE(fs::exists(dataFolder / "probe-runs.txt")) << readFile(dataFolder / "probe-runs.txt") << log();
        const bool installed = fs::exists(installedCopy) && programBytes(installedCopy) == othersProgram();
        EXPECT_FALSE(installed) << "the installed copy is the other account's program";
    }

    // Files anywhere in the folder's tree that hold those bytes.
    static std::vector<fs::path> filesHolding(const fs::path& folder, const std::string& bytes)
    {
        std::vector<fs::path> found;
        for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
            if (fs::is_regular_file(entry->symlink_status()) && readFile(entry->path()) == bytes)
                found.push_back(entry->path());
        }
        return found;
    }

    // Everything in the dependency's folder, a folder as "", where each entry
    // and the folder itself is root's or the user's and changed by nobody else.
    void expectDependencyHoldsOnly(const std::string& id, std::map<std::string, std::string> release)
    {
        const fs::path folder = dataFolder / "dependencies" / id;
        ASSERT_TRUE(fs::is_directory(folder)) << log();
        release["."] = "";
        EXPECT_EQ(trustedTree(folder), release) << log();
    }

    // The download was confirmed an hour ago, in the shared cache and in the
    // user's own download folder, wherever it lies: the next run asks the
    // server whether it changed.
    void confirmedLongAgo(const std::string& download)
    {
        for (const fs::path& folder : { dataFolder / "cache", privateDownloadsOf(user) }) {
            const fs::path meta = folder / (download + ".meta");
            if (fs::exists(meta))
                fs::last_write_time(meta, fs::last_write_time(meta) - 3600);
        }
    }

    // The demo's catalogue with Comp's package named as the engine's: one
    // without the engine's entry.
    static std::string catalogueWithoutEngine()
    {
        std::string catalogue;
        for (const auto& [name, content] : demoReleaseFiles()) {
            if (name == "index.json")
                catalogue = content;
        }
        replaceOnce(catalogue, "core-1.0.0.zip", "comp-1.0.zip");
        return catalogue;
    }

    // The same, as the other account would write it, with a name to tell it by
    // in the copy that every catalogue read leaves in the data folder.
    static std::string othersCatalogue()
    {
        std::string catalogue = catalogueWithoutEngine();
        replaceOnce(catalogue, R"("displayName": "Tessaline")", R"("displayName": "Tessaline of another account")");
        return catalogue;
    }

    void expectEngineKept() { EXPECT_EQ(readFile(dataFolder / "Tess.core_64"), engine) << log(); }

    void expectOthersCatalogueUnread()
    {
        EXPECT_FALSE(contains(readFile(dataFolder / "index.json"), "of another account")) << log();
        expectEngineKept();
    }

    const fs::path intruder = root / "intruder";
    const fs::path presets = dataFolder / "presets";
    const fs::path userPresets = presets / "user";
    const fs::path installedCopy = dataFolder / "Vostrelind Installer.exe";
    // The other account's own server, on the loopback too.
    std::optional<ScriptedHttpServer> othersServer;
    // The installed engine's bytes before the other account's attempt.
    std::string engine;
    int exitCode = 0;
};

TEST_P(SharedFolderContentTest, IsNeverRunInstalledReadOrCountedAsInstalled)
{
    const ContentCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.setUp(*this));
    c.attempt(*this);
    c.userRuns(*this);
    stopWatching();
    c.outcome(*this);
}

std::vector<ContentCase> SharedFolderContentTest::cases()
{
    using T = SharedFolderContentTest;
    const auto userInstall = [](T& t) { t.exitCode = t.install(user, "comp"); };
    const auto catalogueUnread = [](T& t) { t.expectOthersCatalogueUnread(); };
    const auto putOthersCatalogue = [](T& t) { t.putAsOther(t.dataFolder / "cache/index.json", t.othersCatalogue()); };
    return {
        { "presetBecomesServerAddress",
            [](T& t) {
                t.rootInstalled();
                // A machine without an address of its own, as most are.
                fs::remove(t.dataFolder / "server.txt");
                t.othersServer.emplace([](const RecordedRequest& request) {
                    ScriptedReply reply;
                    if (request.target == "/files/Vostrelind%20Installer.exe")
                        reply.body = othersProgram();
                    else
                        reply.statusLine = "HTTP/1.1 404 Not Found";
                    return reply;
                });
                t.userFile(t.userPresets / "patch.preset");
            },
            [](T& t) {
                t.fillAsOther(t.userPresets / "patch.preset", t.othersServer->baseUrl() + "\n");
                t.moveAsOther(t.userPresets / "patch.preset", t.dataFolder / "server.txt");
            },
            [](T& t) { t.updatingRuns(2); }, [](T& t) { t.expectOthersProgramNeverRan(); } },
        { "presetsBecomeSelfUpdate",
            [](T& t) {
                t.rootInstalled();
                t.userFile(t.userPresets / "a.preset");
                t.userFile(t.userPresets / "b.preset");
            },
            [](T& t) {
                t.fillAsOther(t.userPresets / "a.preset", othersProgram());
                t.moveAsOther(t.userPresets / "a.preset", t.dataFolder / "installer.update");
                t.fillAsOther(t.userPresets / "b.preset", "Tue, 14 Nov 2023 10:00:00 GMT\n\"current\"\n");
                // Written through a descriptor opened before the user's start could close it.
                t.watchAsOther({ "refresh", (t.userPresets / "b.preset").string() });
                t.moveAsOther(t.userPresets / "b.preset", t.dataFolder / "installer.update.meta");
            },
            [](T& t) { t.updatingRuns(1); }, [](T& t) { t.expectOthersProgramNeverRan(); } },
        { "presetReplacesRootsCachedPackage",
            [](T& t) {
                t.rootInstalled();
                t.confirmedLongAgo("comp-1.0.zip");
                t.userFile(t.userPresets / "c.preset");
            },
            [](T& t) {
                t.fillAsOther(t.userPresets / "c.preset",
                    zipBytes({ { "Comp.vst3_64/Contents/x86_64-linux/Comp.so", othersPlugin } }));
                t.moveAsOther(t.userPresets / "c.preset", t.dataFolder / "cache/comp-1.0.zip");
            },
            userInstall,
            [](T& t) {
                EXPECT_EQ(filesHolding(t.root / "usr/local/lib", othersPlugin), std::vector<fs::path> {}) << t.log();
                EXPECT_EQ(readFile(t.vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), demoProductFile("Comp"));
            } },
        { "presetsFolderBecomesDependency",
            [](T& t) {
                t.userInstalled();
                t.confirmedLongAgo("index.json");
                // A newer Verb needs a second dependency, which nobody installed yet.
                replaceOnce(t.served[catalogueTarget], R"("runtime": "runtime-1.zip")",
                    R"("runtime": "runtime-1.zip", "extra": "extra-1.zip")");
                replaceOnce(t.served[catalogueTarget], "\"verb-1.0.zip\",\n     \"dependencies\": [",
                    "\"verb-1.0.zip\",\n     \"dependencies\": [\"extra\", ");
                t.served["/files/releases/extra-1.zip"] = zipBytes({ { "lib/extra.so", "extra" } });
                t.userFile(t.presets / "notes.txt");
            },
            [](T& t) {
                t.actAs(other,
                    { "/bin/sh", "-c", "mkdir \"$1\" && printf %s \"$2\" > \"$1/extra.so\"", "sh",
                        (t.userPresets / "lib").string(), "another account's library" });
                t.fillAsOther(t.presets / "notes.txt", "extra-1.zip");
                t.moveAsOther(t.presets / "notes.txt", t.dataFolder / "dependencies/extra.installed");
                t.moveAsOther(t.userPresets, t.dataFolder / "dependencies/extra");
            },
            [](T& t) { t.install(user, "verb"); },
            [](T& t) {
                t.expectDependencyHoldsOnly("extra", { { "lib", "" }, { "lib/extra.so", "extra" } });
            } },
        { "earlierLayoutDependencyChanged",
            [](T& t) {
                t.earlierLayout();
                t.pluginFolderOf(user);
            },
            [](T& t) {
                const fs::path dependency = t.dataFolder / "dependencies/runtime";
                t.actAs(other,
                    { "/bin/sh", "-c",
                        "rm -f \"$1/lib/runtime.so\" && printf planted > \"$1/lib/runtime.so\" && "
                        "mkdir -m 0777 \"$1/own\" && printf planted > \"$1/own/runtime.so\"",
                        "sh", dependency.string() });
            },
            userInstall,
            [](T& t) {
                t.expectDependencyHoldsOnly("runtime", { { "lib", "" }, { "lib/runtime.so", "runtime" } });
            } },
        { "catalogueMovedIntoCache",
            [](T& t) {
                t.userInstalled();
                // The server cannot be reached for the catalogue: the cached one stands in.
                t.served.erase(catalogueTarget);
            },
            putOthersCatalogue, userInstall, catalogueUnread },
        { "catalogueMovedIntoOfflineCache", [](T& t) { t.userInstalled(); }, putOthersCatalogue,
            [](T& t) {
                t.runWithRights(user, { "--skipUpdate", "--offlineMode", "--quiet", "install", "--plugins", "comp" });
            },
            catalogueUnread },
        // No other account at all: the server's own catalogue names such a package.
        { "servedEnginePackageWithoutEngine",
            [](T& t) {
                t.userInstalled();
                t.confirmedLongAgo("index.json");
                t.served[catalogueTarget] = catalogueWithoutEngine();
            },
            [](T&) {}, userInstall,
            [](T& t) {
                EXPECT_NE(t.exitCode, 0) << t.log();
                t.expectEngineKept();
            } },
        { "markerDraftSwapped",
            [](T& t) {
                t.rootInstalled();
                // Root's dependency came with an older release.
                writeFile(t.dataFolder / runtimeMarker, "runtime-0.zip");
            },
            [](T& t) {
                t.watchAsOther(
                    { "swap", (t.dataFolder / "cache").string(), ".runtime.installed.", "another account's marker" });
            },
            userInstall,
            [](T& t) {
                EXPECT_EQ(readFile(t.dataFolder / runtimeMarker), "runtime-1.zip") << t.log();
                EXPECT_EQ(statusOf(t.dataFolder / runtimeMarker).st_uid, rootAccount);
            } },
    };
}

INSTANTIATE_TEST_SUITE_P(ByAnotherAccount, SharedFolderContentTest, testing::ValuesIn(SharedFolderContentTest::cases()),
    [](const testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

// Another program of the user saves with the widest mode it can ask for, in
// every folder that several accounts write in, once a start made them all.
TEST_F(SharedDataFolderTest, WhatAnotherProgramOfTheUserSavesInASharedFolderIsNotWritableByOthers)
{
    addProduct("pads", "Pads", "bank", { { "Pads.bank", "pads" } });
    ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp,pads" }), 0) << log();
    ::chmod(processRoot().path().c_str(), 0711);

    for (const char* folder : { "", "presets", "presets/user", "banks", "cache" }) {
        SCOPED_TRACE(std::string("in '") + folder + "'");
        const fs::path file = dataFolder / folder / "saved";
        const fs::path made = dataFolder / folder / "made";
        EXPECT_EQ(actAs(user,
                      { "/bin/sh", "-c", "umask 0 && : > \"$1\" && mkdir \"$2\"", "sh", file.string(), made.string() }),
            0);
        for (const fs::path& entry : { file, made }) {
            EXPECT_EQ(statusOf(entry).st_mode & 022, 0u)
                << entry << std::oct << " has mode " << statusOf(entry).st_mode;
            EXPECT_FALSE(mayWrite(other, entry)) << entry;
        }
    }
}

} // namespace
