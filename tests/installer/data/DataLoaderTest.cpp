/*
 * Tests the online and offline data loaders against a scripted local HTTP server and a scratch
 * cache folder. Each test sets the layout's web base URL, either to a live scripted server or to
 * one already closed, and then creates a loader from that layout. It asks getFile for a remote
 * path and a local name inside the cache, pumps the main loop until the returned future has ended,
 * and checks the future's state, file path, data and error chain. The fixture gives every test its
 * own scratch root and layout, so cache files written before a loader is created are what that
 * loader finds. Parameterised suites cover the fallback when the server is unreachable, offline
 * read failures and which cached catalogues may be read.
 */
#include "common/data/OfflineDataLoader.h"
#include "common/data/OnlineDataLoader.h"
#include "common/system/Utf8.h"

#include "installer/support/AsNobody.h"
#include "installer/support/PackageFixtures.h"
#include "support/FileContent.h"
#include "support/MainLoop.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Builds a scripted reply with the given body and fixed Last-Modified and ETag validator headers.
ScriptedReply ok(std::string body)
{
    ScriptedReply reply;
    reply.body = std::move(body);
    reply.headers = { { "Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT" }, { "ETag", "\"1\"" } };
    return reply;
}

// Starts a scripted server only to take its base URL. The server is destroyed on return, so
// connecting to that URL fails, as the connection error checks below expect.
std::string unreachableAddress()
{
    ScriptedHttpServer closed;
    return closed.baseUrl();
}

// Holds a window scope for the whole test and a fresh scratch root whose layout each test edits
// before it creates loaders.
class DataLoaderTest : public testing::Test {
protected:
    // Pumps the main loop until the future's state has ended and returns pumpUntil's result, which
    // every caller requires to be true.
    bool finish(const ptr<FileFuture>& future)
    {
        return pumpUntil([&] { return hasEnded(future->getState()); });
    }

    // Local names passed to getFile resolve inside the cache, e.g. "index.json" becomes
    // <dataFolder>/cache/index.json.
    fs::path cacheFile(const char* name) const { return fs::path(layout.dataFolder) / "cache" / name; }

    StaticWindowScope window;
    // Members are initialised in declaration order, so root exists before layout is derived from
    // it.
    fs::path root = makeScratchFolder("loader");
    PathLayout layout = layoutIn(root);
};

TEST_F(DataLoaderTest, OnlineFileIsDownloadedIntoTheCacheAndRead)
{
    ScriptedHttpServer server;
    server.script({ ok("{\"releases\":[]}") });
    layout.webBaseUrl = fromUtf8(server.baseUrl());
    auto loader = OnlineDataLoader::create(layout);
    auto future = loader->getFile(L"files/releases/index.json", L"index.json", true, false, false);
    ASSERT_TRUE(finish(future));
    EXPECT_EQ(future->getState(), TaskState::Succeeded) << future->getError().toString();
    EXPECT_EQ(future->getDownloadTaskState(), TaskState::Succeeded);
    EXPECT_EQ(future->getFilePath(), cacheFile("index.json").wstring());
    // 15 is the byte length of the body {"releases":[]}.
    EXPECT_EQ(future->getSize(), 15u);
    const Result<std::string> data = future->getData();
    ASSERT_TRUE(data.ok());
    EXPECT_EQ(data.value(), "{\"releases\":[]}");
    ASSERT_EQ(server.requests().size(), 1u);
    // The remote path is appended to the base URL, so the request target is that path with a
    // leading slash, and the request carries the fixed user agent.
    EXPECT_EQ(server.requests()[0].target, "/files/releases/index.json");
    EXPECT_EQ(server.requests()[0].header("user-agent"), "vLd Installer");
}

TEST_F(DataLoaderTest, ReuseSharesOneDownloadWhileHeldAndForceStartsANewOne)
{
    ScriptedHttpServer server([](const RecordedRequest&) { return ok("package"); });
    layout.webBaseUrl = fromUtf8(server.baseUrl());
    auto loader = OnlineDataLoader::create(layout);
    auto first = loader->getFile(L"files/releases/a.zip", L"a.zip", true, true, false);
    auto second = loader->getFile(L"files/releases/a.zip", L"a.zip", true, true, false);
    // With the fourth argument true, a second request for the same file while the first future is
    // still held returns the same future, and the server sees only one request.
    EXPECT_EQ(first, second);
    ASSERT_TRUE(finish(first));
    EXPECT_EQ(server.requests().size(), 1u);

    // Setting the fifth argument yields a new future and a second request. After that, a plain
    // reuse request returns the forced future rather than the first one.
    auto forced = loader->getFile(L"files/releases/a.zip", L"a.zip", true, true, true);
    EXPECT_NE(forced, first);
    ASSERT_TRUE(finish(forced));
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(loader->getFile(L"files/releases/a.zip", L"a.zip", true, true, false), forced);
}

// One row of the unreachable-server table: whether a cached copy exists, whether getFile may fall
// back to it, the expected final state and the tail of the expected error message.
struct UnreachableCase {
    const char* name;
    bool cached;
    bool fallbackToCache;
    TaskState state;
    std::wstring messageEnd;
};

class UnreachableServerTest : public DataLoaderTest, public testing::WithParamInterface<UnreachableCase> { };

TEST_P(UnreachableServerTest, CachedCopyStandsInOnlyWhenAllowed)
{
    const UnreachableCase& c = GetParam();
    // The cached copy is written before the loader is created, so it is already in place when the
    // download fails.
    if (c.cached)
        writeFile(cacheFile("index.json"), "cached");
    layout.webBaseUrl = fromUtf8(unreachableAddress());
    auto loader = OnlineDataLoader::create(layout);
    auto future = loader->getFile(L"files/releases/index.json", L"index.json", c.fallbackToCache, false, false);
    ASSERT_TRUE(finish(future));
    EXPECT_EQ(future->getState(), c.state);
    // The download fails in every row; only the future's overall state depends on the fallback.
    EXPECT_EQ(future->getDownloadTaskState(), TaskState::Failed);
    if (c.state == TaskState::Succeeded) {
        EXPECT_EQ(future->getData().value(), "cached");
        return;
    }
    const std::wstring path = cacheFile("index.json").wstring();
    // With no cached copy, the message adds that no local copy is available; without permission to
    // fall back, it just closes the quote.
    EXPECT_EQ(future->getError().getMessage(), L"Download failed for file '" + path + c.messageEnd);
    ASSERT_NE(future->getError().getCause(), nullptr);
    // The first entry of the cause carries the transfer library's connection error.
    EXPECT_EQ(future->getError().getCause()->getEntries().at(0).first, L"CURL error: Couldn't connect to server");
}

// Cached plus fallback succeeds with the cached data, fallback without a file fails, and a file
// without fallback fails. Instances are named after their rows.
INSTANTIATE_TEST_SUITE_P(Fallback, UnreachableServerTest,
    testing::Values(UnreachableCase { "CachedCopyUsed", true, true, TaskState::Succeeded, L"" },
        UnreachableCase { "NoCachedCopy", false, true, TaskState::Failed, L"', and no local copy is available." },
        UnreachableCase { "FallbackNotAllowed", true, false, TaskState::Failed, L"'." }),
    [](const testing::TestParamInfo<UnreachableCase>& info) { return std::string(info.param.name); });

TEST_F(DataLoaderTest, OfflineLoaderServesTheCacheOnly)
{
    writeFile(cacheFile("index.json"), "offline index");
    auto loader = OfflineDataLoader::create(layout);
    // The offline loader makes no requests, so request returns null.
    EXPECT_EQ(loader->request(L"data/session"), nullptr);
    auto future = loader->getFile(L"files/releases/index.json", L"index.json", true, true, false);
    // A different remote path and other flags still yield the same future for the same local name.
    EXPECT_EQ(loader->getFile(L"ignored", L"index.json", false, true, true), future);
    ASSERT_TRUE(finish(future));
    EXPECT_EQ(future->getState(), TaskState::Succeeded);
    // Progress is full and there is no download error, because nothing was downloaded.
    EXPECT_EQ(future->getProgress(), 1.0f);
    EXPECT_EQ(future->getData().value(), "offline index");
    EXPECT_TRUE(future->getDownloadTaskError().isEmpty());
}

struct OfflineFailureCase {
    const char* name;
    // Put in the file's place before the loader looks.
    bool folderInPlace;
};

class OfflineFailureTest : public DataLoaderTest, public testing::WithParamInterface<OfflineFailureCase> { };

// A missing file and a folder in its place both fail the future with a read error naming the cache
// path, while the download part reports success.
TEST_P(OfflineFailureTest, UnreadableOrMissingFileFailsTheFuture)
{
    if (GetParam().folderInPlace)
        fs::create_directories(cacheFile("a.zip"));
    auto loader = OfflineDataLoader::create(layout);
    // An empty remote path is accepted here; the local name is the one that must be valid.
    auto future = loader->getFile(L"", L"a.zip", true, false, false);
    ASSERT_TRUE(finish(future));
    EXPECT_EQ(future->getState(), TaskState::Failed);
    EXPECT_EQ(future->getDownloadTaskState(), TaskState::Succeeded);
    EXPECT_TRUE(
        future->getError().getMessage().starts_with(L"Error reading file '" + cacheFile("a.zip").wstring() + L"': "))
        << future->getError().toString();
}

INSTANTIATE_TEST_SUITE_P(Offline, OfflineFailureTest,
    testing::Values(OfflineFailureCase { "Missing", false }, OfflineFailureCase { "Folder", true }),
    [](const testing::TestParamInfo<OfflineFailureCase>& info) { return std::string(info.param.name); });

// What another account may leave at the catalogue's name in the cache,
// which every account writes in: the offline loader, and the online one
// whose server cannot be reached, never read it.
struct CachedCatalogueCase {
    const char* name;
    // Creates whatever should stand at the catalogue's name.
    std::function<void(const fs::path&)> put;
    // Why it is not read; empty when it is.
    std::wstring whyNot;
    // Rows that must give the file to another account are skipped unless the test runs as root.
    bool needsRoot = false;
};

// Prints only the row's name, since the std::function member has no printable form.
void PrintTo(const CachedCatalogueCase& row, std::ostream* out)
{
    *out << row.name;
}

// Writes a small catalogue and then sets its permission bits exactly, so 0666 really leaves it
// writable by group and others.
void putCatalogue(const fs::path& path, unsigned mode)
{
    writeFile(path, "{\"releases\":[]}");
    fs::permissions(path, fs::perms(mode));
}

class CachedCatalogueTest : public DataLoaderTest, public testing::WithParamInterface<CachedCatalogueCase> { };

TEST_P(CachedCatalogueTest, IsReadOnlyWhenNobodyElseCouldHaveWrittenIt)
{
    const CachedCatalogueCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another account";
    const fs::path catalogue = cacheFile("index.json");
    fs::create_directories(catalogue.parent_path());
    c.put(catalogue);
    layout.webBaseUrl = fromUtf8(unreachableAddress());
    // Both loaders meet the same file. The online loader's server is unreachable, so it too can
    // only read the cache.
    for (const ptr<DataLoader>& loader : { OfflineDataLoader::create(layout), OnlineDataLoader::create(layout) }) {
        auto future = loader->getFile(L"files/releases/index.json", L"index.json", true, false, false);
        ASSERT_TRUE(finish(future));
        if (c.whyNot.empty()) {
            EXPECT_EQ(future->getState(), TaskState::Succeeded) << future->getError().toString();
            EXPECT_EQ(future->getData().value(), "{\"releases\":[]}");
            continue;
        }
        EXPECT_EQ(future->getState(), TaskState::Failed);
        // A refusal puts its reason after the path in the error, and getData returns that same
        // error instead of the content.
        EXPECT_EQ(future->getError().getMessage(), L"Error reading file '" + catalogue.wstring() + L"': " + c.whyNot);
        const Result<std::string> data = future->getData();
        ASSERT_FALSE(data.ok());
        EXPECT_EQ(data.error().getMessage(), future->getError().getMessage());
    }
}

// A 0644 file owned by the test's account is read. A file chowned to another id, a 0666 file, a
// symlink and a FIFO are each refused with the reason shown.
INSTANTIATE_TEST_SUITE_P(Catalogue, CachedCatalogueTest,
    testing::Values(
        CachedCatalogueCase { "OwnAndClosedToOthers", [](const fs::path& path) { putCatalogue(path, 0644); }, L"" },
        CachedCatalogueCase { "AnotherAccounts",
            [](const fs::path& path) {
                putCatalogue(path, 0644);
                // chown needs root, which is why this row sets needsRoot.
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            },
            L"it is owned by another user", true },
        CachedCatalogueCase { "WritableByOthers", [](const fs::path& path) { putCatalogue(path, 0666); },
            L"it is writable by other users" },
        CachedCatalogueCase { "Link",
            [](const fs::path& path) {
                // The link's target lies outside the cache and would itself be acceptable, so only
                // the link is what gets refused.
                const fs::path own = path.parent_path().parent_path() / "own.json";
                putCatalogue(own, 0644);
                fs::create_symlink(own, path);
            },
            L"it is not a regular file" },
        CachedCatalogueCase { "Fifo", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
            L"it is not a regular file" }),
    [](const testing::TestParamInfo<CachedCatalogueCase>& info) { return std::string(info.param.name); });

// A user's download whose name in the sticky cache another account holds
// (root's copy here) lies in the user's own folder, and the future says so.
TEST_F(DataLoaderTest, UsersDownloadBesideAnotherAccountsCopyIsReadWhereItLies)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a user";
    constexpr uid_t user = 65533;
    // 0711 lets other accounts pass through the scratch root without listing it.
    fs::permissions(processRoot().path(), fs::perms(0711));
    const fs::path catalogue = cacheFile("index.json");
    writeFile(catalogue, "root's copy");
    // 01777 makes the cache folder sticky and writable by everyone, as a shared cache is.
    fs::permissions(catalogue.parent_path(), fs::perms(01777));
    const fs::path cacheHome = makeScratchFolder("user-cache");
    const OwnCacheFolder ownCache(cacheHome, user);
    ScriptedHttpServer server;
    server.script({ ok("{\"releases\":[]}") });
    layout.webBaseUrl = fromUtf8(server.baseUrl());

    // The loader is created after switching accounts, so it runs as the user throughout.
    const AsAccount asUser(user);
    auto loader = OnlineDataLoader::create(layout);
    auto future = loader->getFile(L"files/releases/index.json", L"index.json", true, false, false);
    ASSERT_TRUE(finish(future));
    EXPECT_EQ(future->getState(), TaskState::Succeeded) << future->getError().toString();
    // The download lands under the user's own cache home rather than at the shared name, and
    // root's copy stays unchanged.
    EXPECT_EQ(future->getFilePath(), (cacheHome / "vostrelind/downloads/index.json").wstring());
    EXPECT_EQ(future->getData().value(), "{\"releases\":[]}");
    EXPECT_EQ(readFile(catalogue), "root's copy");
}

TEST_F(DataLoaderTest, LocalNamesThatLeaveTheCacheAreRefused)
{
    auto online = OnlineDataLoader::create(layout);
    auto offline = OfflineDataLoader::create(layout);
    // Each name either climbs out of the cache (a parent step, an absolute path, a path escaping
    // through "..") or names no file ("" and "."); both loaders throw invalid_argument for each.
    for (const std::wstring name : { L"../server.txt", L"/etc/passwd", L"a/../../b", L"", L"." }) {
        EXPECT_THROW(online->getFile(L"files/releases/x", name, true, false, false), std::invalid_argument);
        EXPECT_THROW(offline->getFile(L"files/releases/x", name, true, false, false), std::invalid_argument);
    }
}

} // namespace
