/*
 * Exercises how PluginRepository loads the release catalogue through a PreparedDataLoader rooted
 * in a scratch folder. It covers the order of releases, which release counts as latest, and how
 * products are gathered from their per-release entries. It also covers the compact copy of the
 * latest release's list written to the data folder, and how broken catalogues, an unwritable copy
 * and entries whose names would leave their folder are treated. Each test writes the catalogue
 * with serveCatalogue, builds a repository with makeRepository and calls reload. It then reads the
 * loader's recorded requests, the collected error reports, the loaded count and the log. The
 * default ImmediateTaskExecutor lets a reload finish before it returns, so results are checked
 * straight after it.
 */
#include "common/engine/PluginRepository.h"

#include "installer/support/PackageFixtures.h"
#include "sdk/common/system/VersionFixtures.h"
#include "support/DeepJson.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"
#include "support/TemporaryRoot.h"

#include "common/system/BackgroundTaskExecutor.h"
#include "common/system/ImmediateTaskExecutor.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Release 5 is the newest regular one; 7 is a preview; 3 is older.
const char* const threeReleases = R"({
  "releases": [
    {"version": 3, "date": 86400, "notes": "three",
     "plugins": [{"id": "comp", "displayName": "Comp Old", "fileName": "CompOld", "packageWindows": "comp3.zip",
                  "formats": ["vst2"]}]},
    {"version": "7", "date": 0, "notes": "seven", "preview": "true",
     "plugins": [{"id": "comp", "displayName": "Comp New", "fileName": "CompNew", "packageWindows": "comp7.zip",
                  "formats": ["aax"]}]},
    {"version": 5, "date": -1, "notes": "five", "preview": false,
     "dependencies": {"redist": "redist-2.zip"},
     "plugins": [{"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp5.zip",
                  "packagePresets": "comp-presets.zip", "dependencies": ["redist"], "formats": ["vst3", "vst2"],
                  "tagLine": "ignored here"},
                 {"id": "verb", "displayName": "Verb", "fileName": "Verb", "free": "true",
                  "tagLine": "Space \u00e0 la carte", "formats": ["vst3"]}]}
  ]
})";

// Fixture for every suite in this file; the parameterised suites derive from it, so each case
// starts with its own scratch root, loader, configuration and error handler.
class CatalogueTest : public testing::Test {
protected:
    CatalogueTest()
    {
        // The data folder must exist for the copy to be written; the copy itself is removed
        // because an earlier test in the process may have left one, and several tests here expect
        // it to be absent.
        fs::create_directories(PathLayout::get().dataFolder);
        fs::remove_all(PathLayout::get().indexJsonPath());
        // Keeps each report as a severity and error pair, so success tests can expect none and
        // failure tests exactly one.
        errorHandler->errorReported().connect(token, [this](Severity severity, const Error& error) {
            reports.push_back({ severity, error });
        });
    }

    // The loader below reads from root/files, and the catalogue request's local name is
    // index.json, so this is the file that request is answered from.
    void serveCatalogue(const std::string& json) { writeFile(root / "files" / "index.json", json); }

    // Each loaded emission bumps loadedCount, giving 1 after a successful reload and 0 after a
    // failed one.
    ptr<PluginRepository> makeRepository(ptr<TaskExecutor> executor = makePtr<ImmediateTaskExecutor>())
    {
        auto repository = makePtr<PluginRepository>(loader, configuration, makePtr<Session>(), executor, errorHandler);
        repository->loaded.connect(token, [this](PluginRepository&) { ++loadedCount; });
        return repository;
    }

    fs::path root = makeScratchFolder("catalogue");
    PathLayout layout = layoutIn(root);
    // Records every request it gets, and its staleNames list is used by the failure cases to make
    // index.json count as cached.
    ptr<PreparedDataLoader> loader = makePtr<PreparedDataLoader>(root / "files");
    ptr<Configuration> configuration = makePtr<Configuration>(layout);
    ptr<ErrorHandler> errorHandler = makePtr<ErrorHandler>();
    std::vector<std::pair<Severity, Error>> reports;
    int loadedCount = 0;
    ptr<int> token = makePtr<int>();
};

// The catalogue lists 3, 7, 5, mixing numeric and text versions and booleans written as text; the
// repository sorts by version, newest first, and takes the newest release that is not a preview as
// latest.
TEST_F(CatalogueTest, ReleasesNewestFirstAndTheNewestRegularOneIsLatestAndCopied)
{
    serveCatalogue(threeReleases);
    auto repository = makeRepository();
    const ptr<PluginReloadTask> task = repository->reload();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->getState(), TaskState::Succeeded) << task->getError().toString();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(loadedCount, 1);

    std::vector<std::uint32_t> versions;
    for (const Release& release : repository->getReleases())
        versions.push_back(release.version);
    // Version "7" given as text still sorts as 7, ahead of 5 and 3.
    EXPECT_EQ(versions, (std::vector<std::uint32_t> { 7, 5, 3 }));
    // Release 7 has preview "true", so latest falls to 5 even though 7 is higher.
    EXPECT_EQ(repository->getLatestRelease().version, 5u);
    EXPECT_EQ(repository->findLatestRelease(), &repository->getLatestRelease());
    // Date -1 seconds lies one second before day 0, so it becomes day -1, not 0.
    EXPECT_EQ(repository->getLatestRelease().date, -1);
    // Date 86400 seconds is exactly one day after day 0, so day 1.
    EXPECT_EQ(repository->findRelease(3).value()->date, 1);
    EXPECT_EQ(repository->findRelease(5).value()->dependencies.at(L"redist"), L"redist-2.zip");
    EXPECT_FALSE(repository->isLoadedFromCache());

    // Exactly one request: for index.json, allowed to fall back to the cached copy, neither reused
    // nor forced.
    ASSERT_EQ(loader->requests.size(), 1u);
    EXPECT_EQ(loader->requests[0].serverPath, L"files/releases/index.json");
    EXPECT_EQ(loader->requests[0].localName, L"index.json");
    EXPECT_TRUE(loader->requests[0].fallbackToCache);
    EXPECT_FALSE(loader->requests[0].reuse);
    EXPECT_FALSE(loader->requests[0].force);

    // Release 5's list as it stood, every scalar as a string, compact.
    EXPECT_EQ(readFile(PathLayout::get().indexJsonPath()),
        "{\"plugins\":[{\"id\":\"comp\",\"displayName\":\"Comp\",\"fileName\":\"Comp\",\"packageWindows\":"
        "\"comp5.zip\",\"packagePresets\":\"comp-presets.zip\",\"dependencies\":[\"redist\"],\"formats\":"
        "[\"vst3\",\"vst2\"],\"tagLine\":\"ignored here\"},{\"id\":\"verb\",\"displayName\":\"Verb\","
        "\"fileName\":\"Verb\",\"free\":\"true\",\"tagLine\":\"Space \xC3\xA0 la carte\",\"formats\":"
        "[\"vst3\"]}]}\n");

    // A second reload hands back the finished load and fetches nothing.
    EXPECT_EQ(repository->reload(), task);
    // No new request and no second loaded signal for the repeated reload.
    EXPECT_EQ(loader->requests.size(), 1u);
    EXPECT_EQ(loadedCount, 1);
}

// comp appears in all three releases; its name comes from the release 3 entry, first in the
// catalogue as written though oldest by version, while its version set and formats gather every
// entry.
TEST_F(CatalogueTest, ProductIsBuiltFromItsFirstEntryAndGathersReleasesAndFormats)
{
    serveCatalogue(threeReleases);
    auto repository = makeRepository();
    repository->reload();
    ASSERT_EQ(repository->getPlugins().size(), 2u);
    const ptr<Plugin> comp = repository->findPlugin(L"comp");
    ASSERT_TRUE(comp);
    EXPECT_EQ(repository->getPlugins()[0], comp);
    EXPECT_EQ(comp->displayName, L"Comp Old");
    EXPECT_EQ(comp->fileName, L"CompOld");
    EXPECT_EQ(comp->releaseVersions, (std::set<std::uint32_t> { 3, 5, 7 }));
    // Unlike the repository's latest release, the product's latest version counts the preview 7.
    EXPECT_EQ(comp->latestReleaseVersion, 7u);
    EXPECT_EQ(comp->formats, (std::set<std::wstring> { L"aax", L"vst2", L"vst3" }));
    EXPECT_FALSE(comp->free);
    // Lookup is by exact id; "Comp" is only a display name.
    EXPECT_EQ(repository->findPlugin(L"Comp"), nullptr);

    const PluginVersion& five = repository->findRelease(5).value()->pluginVersionData.at(L"comp");
    EXPECT_EQ(five.packageWindows, L"comp5.zip");
    EXPECT_EQ(five.packagePresets, L"comp-presets.zip");
    EXPECT_EQ(five.dependencies, std::vector<std::wstring> { L"redist" });
    EXPECT_EQ(five.formats, (std::set<std::wstring> { L"vst2", L"vst3" }));

    // Without "packageWindows" the product is listed in the release but has no entry there.
    const ptr<Plugin> verb = repository->findPlugin(L"verb");
    ASSERT_TRUE(verb);
    EXPECT_TRUE(verb->isInRelease(5));
    EXPECT_TRUE(verb->free);
    EXPECT_EQ(verb->tagLine, L"Space \u00e0 la carte");
    // The vst3 listed in verb's entry is not gathered, as that entry made no version entry.
    EXPECT_TRUE(verb->formats.empty());
    EXPECT_FALSE(repository->findRelease(5).value()->pluginVersionData.contains(L"verb"));
}

// Two releases share version 4: sorting keeps their catalogue order, so findRelease finds "first"
// and index 1 holds "second".
TEST_F(CatalogueTest, EqualVersionsKeepCatalogueOrderAndUnknownVersionIsAnError)
{
    serveCatalogue(R"({"releases":[{"version":4,"date":0,"notes":"first"},{"version":4,"date":0,"notes":"second"}]})");
    auto repository = makeRepository();
    repository->reload();
    ASSERT_EQ(repository->getReleases().size(), 2u);
    EXPECT_EQ(repository->findRelease(4).value()->notes, L"first");
    EXPECT_EQ(repository->getReleases()[1].notes, L"second");
    const Result<const Release*> missing = repository->findRelease(9);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().getMessage(), L"Unable to find release in PluginRepository");
    // The error names the looked-up version as text, as its entry at index 1.
    EXPECT_EQ(missing.error().getEntries().at(1), (ErrorEntry { L"version", L"9" }));
}

// A lone preview release (preview "1" read as true) loads, but there is no latest release, so no
// copy is written and no installed version is found.
TEST_F(CatalogueTest, OnlyPreviewsLoadsWithoutCopyAndWithoutLatest)
{
    serveCatalogue(R"({"releases":[{"version":8,"date":0,"notes":"n","preview":"1",
                       "plugins":[{"id":"comp","displayName":"C","fileName":"C","packageWindows":"c.zip"}]}]})");
    auto repository = makeRepository();
    ASSERT_TRUE(repository->reload());
    EXPECT_FALSE(fs::exists(PathLayout::get().indexJsonPath()));
    // getLatestRelease throws where findLatestRelease returns null for the same missing release.
    EXPECT_THROW(repository->getLatestRelease(), std::runtime_error);
    EXPECT_EQ(repository->findLatestRelease(), nullptr);
    EXPECT_EQ(repository->getInstalledVersion(), 0u);
}

// The tessaline-format product "core" is the engine: the version stamped in its installed file
// gives the repository's installed version, and a rescan follows the file's removal.
TEST_F(CatalogueTest, EngineProductGivesTheInstalledReleaseAndIsFollowed)
{
    serveCatalogue(R"({"releases":[{"version":131328,"date":0,"notes":"n",
                       "plugins":[{"id":"core","displayName":"Tessaline","fileName":"Tess",
                                   "packageWindows":"core.zip","formats":["tessaline"]}]}]})");
    // Named from the entry's fileName "Tess" plus "core_64", the tessaline row's package name in
    // Configuration's table, inside the data folder.
    const fs::path engineFile = fs::path(layout.dataFolder) / "Tess.core_64";
    writeFile(engineFile, makePeFile(makeVersionBlock({ 2, 1, 0, 9 }, {})));
    auto repository = makeRepository();
    repository->reload();
    EXPECT_EQ(repository->getInstalledVersion(), 0x00020100u);

    fs::remove(engineFile);
    // scanInstalled reads the disk again; with the engine file gone the installed version drops to
    // 0.
    repository->findPlugin(L"core")->scanInstalled();
    EXPECT_EQ(repository->getInstalledVersion(), 0u);
}

// Making index.json's path a non-empty folder stops the copy from being written; the load still
// succeeds with all three releases, one warning and no error report.
TEST_F(CatalogueTest, CopyThatCannotBeWrittenIsOnlyAWarning)
{
    serveCatalogue(threeReleases);
    fs::create_directories(PathLayout::get().indexJsonPath() / "in the way");
    LogCapture log;
    auto repository = makeRepository();
    ASSERT_TRUE(repository->reload());
    EXPECT_EQ(repository->getReleases().size(), 3u);
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.warnings()[0].starts_with(L"Could not write the catalogue copy.")) << log.warnings()[0];
}

// One date case: seconds is put into the JSON as text, day is the expected whole day, name names
// the test.
struct DayCase {
    const char* name;
    const char* seconds;
    std::int32_t day;
};

class ReleaseDayTest : public CatalogueTest, public testing::WithParamInterface<DayCase> { };

TEST_P(ReleaseDayTest, SecondsBecomeWholeDaysRoundedDown)
{
    // The date is sent as a JSON string rather than a number.
    serveCatalogue(std::string(R"({"releases":[{"version":1,"notes":"n","date":")") + GetParam().seconds + "\"}]}");
    auto repository = makeRepository();
    ASSERT_TRUE(repository->reload());
    EXPECT_EQ(repository->getReleases().at(0).date, GetParam().day);
}

// Seconds are divided by 86400 rounding down: -1 gives -1 and -86401 gives -2, where truncation
// toward zero would give 0 and -1.
INSTANTIATE_TEST_SUITE_P(Dates, ReleaseDayTest,
    testing::Values(DayCase { "Epoch", "0", 0 }, DayCase { "LastSecondOfDayZero", "86399", 0 },
        DayCase { "DayOne", "86400", 1 }, DayCase { "OneSecondBefore", "-1", -1 },
        DayCase { "WholeDayBefore", "-86400", -1 }, DayCase { "JustOverADayBefore", "-86401", -2 }),
    [](const testing::TestParamInfo<DayCase>& info) { return std::string(info.param.name); });

// cached puts index.json in the loader's staleNames, requests is the expected loader request
// count, taskMessage a prefix of the cause's message, mode the served file's permission bits.
struct FailureCase {
    const char* name;
    std::string catalogue; // empty: no file at all
    bool cached;
    std::size_t requests;
    std::wstring taskMessage;
    unsigned mode = 0644;
};

class CatalogueFailureTest : public CatalogueTest, public testing::WithParamInterface<FailureCase> { };

TEST_P(CatalogueFailureTest, FailedLoadIsReportedOnceAndChangesNothing)
{
    const FailureCase& c = GetParam();
    if (!c.catalogue.empty()) {
        serveCatalogue(c.catalogue);
        // Permissions are set after writing, so the 0666 case serves a whole, valid file that
        // others may write.
        fs::permissions(root / "files" / "index.json", fs::perms(c.mode));
    }
    if (c.cached)
        loader->staleNames.push_back(L"index.json");
    LogCapture log;
    auto repository = makeRepository();
    // With the immediate executor a failed load yields a null task.
    EXPECT_FALSE(repository->reload());

    ASSERT_EQ(loader->requests.size(), c.requests);
    // A second request means a parse failure led to one forced re-download, and its warning quotes
    // the parse error between single quotes.
    if (c.requests == 2) {
        EXPECT_TRUE(loader->requests[1].force);
        ASSERT_FALSE(log.warnings().empty());
        EXPECT_TRUE(log.warnings()[0].starts_with(L"Failed to parse index.json. Trying to redownload. Error: '"));
        EXPECT_TRUE(log.warnings()[0].ends_with(L"'"));
    }
    // One fatal report whatever the cause, carrying the task's error as its cause.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, Severity::Fatal);
    EXPECT_EQ(reports[0].second.getMessage(), L"Could not load plugin information.");
    ASSERT_NE(reports[0].second.getCause(), nullptr);
    EXPECT_TRUE(reports[0].second.getCause()->getMessage().starts_with(c.taskMessage))
        << reports[0].second.getCause()->toString();
    // Nothing of the failed load is kept: no loaded signal, no releases, no copy.
    EXPECT_EQ(loadedCount, 0);
    EXPECT_TRUE(repository->getReleases().empty());
    EXPECT_FALSE(fs::exists(PathLayout::get().indexJsonPath()));

    // The failed load is dropped: the next reload starts another.
    repository->reload();
    // More requests than before show that a fresh load was started.
    EXPECT_GT(loader->requests.size(), c.requests);
}

// Cause message for the catalogue-level failures.
const std::wstring noReleases = L"Could not load release information.";

// A missing or empty releases list fails with no release information. A truncated download is
// fetched once more with force, while a truncated cached copy fails after one request. A release
// without notes, or with a text or negative version, fails with a generic message, and a missing
// or other-writable file fails at reading.
INSTANTIATE_TEST_SUITE_P(Catalogues, CatalogueFailureTest,
    testing::Values(FailureCase { "NoReleasesKey", R"({"plugins":[]})", false, 1, noReleases },
        FailureCase { "EmptyReleases", R"({"releases":[]})", false, 1, noReleases },
        FailureCase { "CorruptDownloadIsFetchedOnceMoreForced", "{\"releases\":[", false, 2, noReleases },
        FailureCase { "CorruptCachedCopyFailsAtOnce", "{\"releases\":[", true, 1, noReleases },
        // Read like any corrupt catalogue, and without exhausting the stack.
        FailureCase { "DeeplyNestedIsFetchedOnceMoreForced",
            withDeepArray(R"("releases": [{"version": 1, "date": 0, "notes": ""}])", 200'000), false, 2, noReleases },
        FailureCase {
            "ReleaseWithoutNotes", R"({"releases":[{"version":1,"date":0}]})", false, 1, L"Unexpected error." },
        FailureCase { "VersionNotANumber", R"({"releases":[{"version":"1.2","date":0,"notes":""}]})", false, 1,
            L"Unexpected error." },
        FailureCase {
            "NegativeVersion", R"({"releases":[{"version":-1,"date":0,"notes":""}]})", false, 1, L"Unexpected error." },
        FailureCase { "NoCatalogueAtAll", "", false, 1, L"Error reading file '" },
        // Whole and valid, but another account could have written it.
        FailureCase { "WritableByOthersIsNeverRead", threeReleases, false, 1, L"Error reading file '", 0666 }),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// With BackgroundTaskExecutor the load does not finish inside reload, so the main loop is pumped
// until the executor holds no tasks; the failure must still reach the handler once, as fatal.
TEST_F(CatalogueTest, BackgroundLoadFailureReachesTheUserOnceAsFatal)
{
    StaticWindowScope window;
    serveCatalogue(R"({"releases":[]})");
    auto executor = makePtr<BackgroundTaskExecutor>(errorHandler);
    auto repository = makeRepository(executor);
    repository->reload();
    ASSERT_TRUE(pumpUntil([&] { return executor->getTasks().empty(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, Severity::Fatal);
    EXPECT_EQ(reports[0].second.getMessage(), L"Could not load plugin information.");
}

// entry is one plugin's JSON placed before a well-formed "good" entry; dependencies is the body of
// the release's dependencies object.
struct UnsafeNameCase {
    const char* name;
    std::string entry;
    std::string dependencies;
};

class UnsafeCatalogueNameTest : public CatalogueTest, public testing::WithParamInterface<UnsafeNameCase> { };

TEST_P(UnsafeCatalogueNameTest, EntryWhoseNameWouldLeaveItsFolderIsSkippedWithAWarning)
{
    const UnsafeNameCase& c = GetParam();
    // Both plugins sit in one release, so "good" shows the rest of the release is still read after
    // the skip.
    serveCatalogue(R"({"releases":[{"version":1,"date":0,"notes":"","dependencies":{)" + c.dependencies
        + R"(},"plugins":[)" + c.entry
        + R"(,{"id":"good","displayName":"Good","fileName":"Good","packageWindows":"good.zip"}]}]})");
    LogCapture log;
    auto repository = makeRepository();
    ASSERT_TRUE(repository->reload());
    const Release& release = repository->getReleases().at(0);
    // Only good's version entry remains and the release has no dependencies; in the
    // release-dependency cases entry "x" has no package, so the single warning there comes from
    // the dependency.
    EXPECT_TRUE(release.pluginVersionData.contains(L"good"));
    EXPECT_EQ(release.pluginVersionData.size(), 1u);
    EXPECT_TRUE(release.dependencies.empty());
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.warnings()[0].starts_with(L"Skipping ")) << log.warnings()[0];
    EXPECT_TRUE(log.warnings()[0].ends_with(L"' is not a plain file name.")) << log.warnings()[0];
}

// Opens an object left unclosed; each case adds id, fileName, package fields and the closing
// brace.
const std::string entryHead = R"({"displayName":"Bad","formats":["vst3"],)";

// Cases: id "..", fileName with a slash, package with a backslash, presets package ".", plugin
// dependency id with a slash, release dependency package with a slash, and an empty release
// dependency id.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeCatalogueNameTest,
    testing::Values(
        UnsafeNameCase { "IdClimbsOut", entryHead + R"("id":"..","fileName":"Bad","packageWindows":"b.zip"})", "" },
        UnsafeNameCase {
            "FileNameWithSlash", entryHead + R"("id":"bad","fileName":"a/b","packageWindows":"b.zip"})", "" },
        UnsafeNameCase {
            "PackageWithBackslash", entryHead + R"("id":"bad","fileName":"Bad","packageWindows":"..\\b.zip"})", "" },
        UnsafeNameCase { "EmptyPresetsPackageIsFineButDotIsNot",
            entryHead + R"("id":"bad","fileName":"Bad","packageWindows":"b.zip","packagePresets":"."})", "" },
        UnsafeNameCase { "DependencyIdWithSlash",
            entryHead + R"("id":"bad","fileName":"Bad","packageWindows":"b.zip","dependencies":["x/y"]})", "" },
        UnsafeNameCase { "ReleaseDependencyPackageWithSlash", R"({"id":"x","displayName":"X","fileName":"X"})",
            R"("redist":"../../etc/passwd")" },
        UnsafeNameCase {
            "ReleaseDependencyIdEmpty", R"({"id":"x","displayName":"X","fileName":"X"})", R"("":"redist.zip")" }),
    [](const testing::TestParamInfo<UnsafeNameCase>& info) { return std::string(info.param.name); });

} // namespace
