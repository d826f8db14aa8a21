/*
 * Tests DownloadTask against a scripted local HTTP server: conditional requests built from the
 * .meta side file, resuming a cut transfer, and names in folders that other accounts may write.
 * The .meta holds Last-Modified and the ETag on two lines, and its modification time decides its
 * use. A stamp from this run skips the request, an older one sends its conditions, and one in the
 * future is ignored. Bytes go to a .part file that replaces the target only once complete. The
 * shared-cache tests run as root, act as a user, and check that the download moves whole into the
 * user's own folder when another account holds one of its names.
 */
#include "common/system/DownloadTask.h"

#include "installer/support/AsNobody.h"
#include "support/ChildProcess.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// The body is 1000 bytes, so a cut after 400 and the range 400-999/1000 split it exactly.
const std::string body(1000, 'n');
const std::string lastModified = "Wed, 21 Oct 2015 07:28:00 GMT";

ScriptedReply reply(
    std::string statusLine, std::string content = {}, std::vector<std::pair<std::string, std::string>> headers = {})
{
    ScriptedReply r;
    r.statusLine = std::move(statusLine);
    r.body = std::move(content);
    r.headers = std::move(headers);
    return r;
}

ScriptedReply fullReply()
{
    return reply("HTTP/1.1 200 OK", body, { { "Last-Modified", lastModified }, { "ETag", "\"new\"" } });
}

// A server whose copy has the ETag "new".
ScriptedReply currentCopy(const RecordedRequest& request)
{
    // Only an If-None-Match equal to "new" gets a 304. Every other request, including an
    // unconditional one, gets the full body.
    return request.header("if-none-match") == "\"new\"" ? reply("HTTP/1.1 304 Not Modified") : fullReply();
}

// What lies beside the target before the download.
enum class Before { Nothing, TargetOnly, MetaWithETag, MetaWithDateOnly, MetaInTheFuture, MetaFromThisRun };

struct DownloadCase {
    const char* name;
    Before before;
    bool force;
    std::vector<ScriptedReply> replies;
    TaskState state;
    std::size_t requests;
    std::string ifNoneMatch;
    std::string ifModifiedSince;
    std::string target;
    // Expected ".meta" content; empty for "unchanged".
    std::string meta;
};

class DownloadCaseTest : public testing::TestWithParam<DownloadCase> {
protected:
    fs::path folder = makeScratchFolder("download") / "sub";
    fs::path target = folder / "package.zip";
    fs::path meta = folder / "package.zip.meta";
    // Last-Modified on the first line, and on the second an ETag the server no longer has.
    const std::string oldMeta = lastModified + "\n\"old\"\n";
};

TEST_P(DownloadCaseTest, LeavesTargetAndSideFilesAsExpected)
{
    const DownloadCase& c = GetParam();
    // Every case except Nothing starts with an old target in place.
    if (c.before != Before::Nothing) {
        fs::create_directories(folder);
        writeFile(target, "old content");
    }
    switch (c.before) {
    case Before::MetaWithETag:
        writeFile(meta, oldMeta);
        // An hour before the run began, so the meta belongs to an earlier run and its conditions
        // are sent.
        fs::last_write_time(meta, programStartTime - 3600);
        break;
    case Before::MetaWithDateOnly:
        writeFile(meta, lastModified + "\n\n");
        fs::last_write_time(meta, programStartTime - 3600);
        break;
    case Before::MetaInTheFuture:
        writeFile(meta, oldMeta);
        // An hour past the present clock, a stamp no run could have made. The request then goes
        // out without conditions.
        fs::last_write_time(meta, std::time(nullptr) + 3600);
        break;
    case Before::MetaFromThisRun:
        writeFile(meta, oldMeta);
        // Stamped exactly at the run's start, which counts as confirmed within this run, so no
        // request is made.
        fs::last_write_time(meta, programStartTime);
        break;
    default:
        break;
    }
    // Kept for the rows that expect the meta unchanged.
    const std::string metaBefore = fs::exists(meta) ? readFile(meta) : std::string();

    ScriptedHttpServer server;
    server.script(c.replies);
    DownloadTask task(URL(fromUtf8(server.baseUrl() + "files/releases/package.zip")), target.wstring(), {}, c.force,
        defaultUserAgent);
    task.run();

    EXPECT_EQ(task.getState(), c.state) << task.getError().toString();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), c.requests);
    if (!requests.empty()) {
        EXPECT_EQ(requests[0].header("if-none-match"), c.ifNoneMatch);
        EXPECT_EQ(requests[0].header("if-modified-since"), c.ifModifiedSince);
    }
    EXPECT_EQ(readFile(target), c.target);
    // An empty expected meta means the file must read as it did before, or still be absent if it
    // was absent.
    EXPECT_EQ(fs::exists(meta) ? readFile(meta) : std::string(), c.meta.empty() ? metaBefore : c.meta);
    if (c.state == TaskState::Succeeded && c.target == body) {
        // A completed download leaves no .part behind.
        EXPECT_FALSE(fs::exists(target.string() + ".part"));
    }
    if (task.getResponseCode() == 304) {
        // A 304 re-stamps the meta into this run, so a later download in the same run needs no
        // request.
        EXPECT_GE(fs::last_write_time(meta), programStartTime);
    }
}

const std::string newMeta = lastModified + "\n\"new\"\n";

// In DateOnly, an empty ETag line sends only If-Modified-Since. In ETagWithoutDateKeepsOldMeta, a
// reply without Last-Modified writes the body but leaves the old meta. In ErrorPageThenBody, the
// 503 is retried and its page never reaches the target. ConfirmedInThisRun scripts no reply at
// all, since no request may be made.
INSTANTIATE_TEST_SUITE_P(SideFiles, DownloadCaseTest,
    testing::Values(DownloadCase { "NoTarget", Before::Nothing, false, { fullReply() }, TaskState::Succeeded, 1, "", "",
                        body, newMeta },
        DownloadCase { "TargetWithoutMeta", Before::TargetOnly, false, { fullReply() }, TaskState::Succeeded, 1, "", "",
            body, newMeta },
        DownloadCase { "ETagAnsweredNotModified", Before::MetaWithETag, false, { reply("HTTP/1.1 304 Not Modified") },
            TaskState::Succeeded, 1, "\"old\"", "", "old content", "" },
        DownloadCase { "DateOnly", Before::MetaWithDateOnly, false, { reply("HTTP/1.1 304 Not Modified") },
            TaskState::Succeeded, 1, "", lastModified, "old content", "" },
        DownloadCase { "MetaInTheFutureIsNotTrusted", Before::MetaInTheFuture, false, { fullReply() },
            TaskState::Succeeded, 1, "", "", body, newMeta },
        DownloadCase { "ConfirmedInThisRun", Before::MetaFromThisRun, false, {}, TaskState::Succeeded, 0, "", "",
            "old content", "" },
        DownloadCase { "ForceIgnoresMeta", Before::MetaFromThisRun, true, { fullReply() }, TaskState::Succeeded, 1, "",
            "", body, newMeta },
        DownloadCase { "NotFoundLeavesEverything", Before::MetaWithETag, false,
            { reply("HTTP/1.1 404 Not Found", "missing") }, TaskState::Failed, 1, "\"old\"", "", "old content", "" },
        DownloadCase { "ETagWithoutDateKeepsOldMeta", Before::MetaWithETag, false,
            { reply("HTTP/1.1 200 OK", body, { { "ETag", "\"new\"" } }) }, TaskState::Succeeded, 1, "\"old\"", "", body,
            "" },
        DownloadCase { "ErrorPageThenBody", Before::Nothing, false,
            { reply("HTTP/1.1 503 Service Unavailable", "<html>try later</html>"), fullReply() }, TaskState::Succeeded,
            2, "", "", body, newMeta },
        DownloadCase { "CutThenResumed", Before::TargetOnly, false,
            { [] {
                 ScriptedReply r = fullReply();
                 // The connection drops after 400 of the 1000 bytes, and the next reply continues
                 // with bytes 400-999 as a 206.
                 r.cutAfter = 400;
                 return r;
             }(),
                reply("HTTP/1.1 206 Partial Content", body.substr(400),
                    { { "Content-Range", "bytes 400-999/1000" }, { "Last-Modified", lastModified },
                        { "ETag", "\"new\"" } }) },
            TaskState::Succeeded, 2, "", "", body, newMeta },
        DownloadCase { "CutAndNeverCompletedLeavesTarget", Before::TargetOnly, false,
            std::vector<ScriptedReply>(6,
                [] {
                    ScriptedReply r = fullReply();
                    // Six replies, each cut at 400 bytes. All six are asked for, the task then
                    // fails, and the old target is left as it was.
                    r.cutAfter = 400;
                    return r;
                }()),
            TaskState::Failed, 6, "", "", "old content", "" }),
    [](const testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

// What another account leaves at the download's names in a folder that every
// account may write.
enum class Planted {
    // A target any account may write, made by this account, so the row runs without root.
    SharedWritableTarget,
    OtherAccountsTarget,
    OtherAccountsMetaWithTheServersETag,
    OtherAccountsPart,
    LinkAtPart,
    LinkAtMeta,
    FifoAtPart,
    FifoAtMeta
};

struct PlantedCase {
    const char* name;
    Planted planted;
    // Giving a file to another account takes root.
    bool needsRoot;
};

// Prints the row's name in gtest's messages instead of its bytes.
void PrintTo(const PlantedCase& plantedCase, std::ostream* out)
{
    *out << plantedCase.name;
}

class PlantedDownloadTest : public testing::TestWithParam<PlantedCase> {
protected:
    // As another account would: its own files, links and FIFOs (root only
    // can make them that account's; without root they stay this one's).
    void plant(const fs::path& path, Planted kind, const std::string& content = {}, unsigned mode = 0644)
    {
        switch (kind) {
        case Planted::LinkAtPart:
        case Planted::LinkAtMeta:
            // The link points at the user's own file outside the shared folder, which must come
            // through the download unchanged.
            fs::create_symlink(victim, path);
            break;
        case Planted::FifoAtPart:
        case Planted::FifoAtMeta:
            // Opening a FIFO in blocking mode waits for the other end, so following one would
            // stall the download.
            ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
            break;
        default:
            writeFile(path, content);
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        }
        // Only root can give the entry to the other account. lchown changes a link itself, not the
        // file it points at.
        if (::geteuid() == 0) {
            ASSERT_EQ(::lchown(path.c_str(), otherAccount, otherAccount), 0);
        }
    }

    // The other account's uid. The rows that need it are skipped when not run as root.
    static constexpr uid_t otherAccount = 65534;
    const fs::path folder = makeScratchFolder("shared-download");
    const fs::path target = folder / "installer.update";
    const fs::path part = folder / "installer.update.part";
    const fs::path meta = folder / "installer.update.meta";
    // The user's own file in a separate scratch folder, which the planted links point at.
    const fs::path victim = makeScratchFolder("users-own") / "notes.txt";
};

// Nothing at these names decides what is kept or where the bytes go: the
// download asks the server unconditionally, replaces whatever stands there
// and ends with files of this account that only it may change.
TEST_P(PlantedDownloadTest, DownloadsAfreshIntoFilesOfItsOwn)
{
    const PlantedCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant files as another account";
    // The shared folder is writable by every account.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    writeFile(victim, "the user's own");
    // A ".meta" with the server's current ETag, stamped within this run.
    const std::string freshMeta = lastModified + "\n\"new\"\n";
    switch (c.planted) {
    case Planted::SharedWritableTarget:
        writeFile(target, "planted");
        // Mode 0666 lets any account write the target, so neither it nor its fresh meta may be
        // taken as the download.
        ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
        writeFile(meta, freshMeta);
        break;
    case Planted::OtherAccountsTarget:
        plant(target, c.planted, "planted", 0755);
        plant(meta, c.planted, freshMeta);
        break;
    case Planted::OtherAccountsMetaWithTheServersETag:
        writeFile(target, "old content");
        plant(meta, c.planted, freshMeta);
        // An older stamp would normally send the meta's ETag, and the server would answer 304. The
        // checks below require that no condition is sent.
        fs::last_write_time(meta, programStartTime - 3600);
        break;
    case Planted::OtherAccountsPart:
        // A half-written .part of another account's, which the download must not continue.
        plant(part, c.planted, "half of something else", 0666);
        break;
    case Planted::LinkAtPart:
    case Planted::FifoAtPart:
        plant(part, c.planted);
        break;
    case Planted::LinkAtMeta:
    case Planted::FifoAtMeta:
        plant(meta, c.planted);
        break;
    }

    // This server answers 304 to the ETag in freshMeta, so trusting any planted meta would keep
    // the planted target.
    ScriptedHttpServer server(currentCopy);
    DownloadTask task(
        URL(fromUtf8(server.baseUrl() + "files/installer.update")), target.wstring(), {}, false, std::nullopt);
    task.run();

    EXPECT_EQ(task.getState(), TaskState::Succeeded) << toUtf8(task.getError().toString());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // No conditional header at all: nothing planted counted as a current copy.
    EXPECT_FALSE(requests[0].hasHeader("if-none-match"));
    EXPECT_FALSE(requests[0].hasHeader("if-modified-since"));
    EXPECT_EQ(readFile(victim), "the user's own");
    // Target and meta must both end as regular files of this account, with neither group nor other
    // write bit (mode & 022 is 0), holding the server's bytes.
    for (const auto& [path, content] : { std::pair(target, body), std::pair(meta, newMeta) }) {
        struct stat status { };
        ASSERT_EQ(::lstat(path.c_str(), &status), 0) << path;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << path;
        EXPECT_EQ(status.st_uid, ::geteuid()) << path;
        EXPECT_EQ(status.st_mode & 022, 0u) << path;
        EXPECT_EQ(readFile(path), content) << path;
    }
    // symlink_status also catches a dangling link left at the .part name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedDownloadTest,
    testing::Values(PlantedCase { "SharedWritableTargetWithFreshMeta", Planted::SharedWritableTarget, false },
        PlantedCase { "OtherAccountsTargetWithFreshMeta", Planted::OtherAccountsTarget, true },
        PlantedCase { "OtherAccountsMetaWithTheServersETag", Planted::OtherAccountsMetaWithTheServersETag, true },
        PlantedCase { "OtherAccountsPart", Planted::OtherAccountsPart, true },
        PlantedCase { "LinkAtPart", Planted::LinkAtPart, false },
        PlantedCase { "LinkAtMeta", Planted::LinkAtMeta, false },
        PlantedCase { "FifoAtPart", Planted::FifoAtPart, false },
        PlantedCase { "FifoAtMeta", Planted::FifoAtMeta, false }),
    [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// A user's download below the sticky cache that root made, where another
// account (root, or "nobody") holds one of its names, which the user may
// neither replace nor move: the whole download goes to the same place below
// the user's own folder, and the shared folder stays as it was. The user is
// uid 65533; the rows need root to be all three accounts.
struct HeldNameCase {
    const char* name;
    const char* suffix;
    uid_t owner;
};

void PrintTo(const HeldNameCase& heldCase, std::ostream* out)
{
    *out << heldCase.name;
}

class SharedCacheTest : public testing::Test {
protected:
    // The user's uid. SetUp skips without root, because the test must act as the user, as root and
    // as the other account.
    static constexpr uid_t user = 65533;

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as other accounts";
        // 0711 lets the user pass through the scratch root to the folders below without listing
        // it.
        fs::permissions(processRoot().path(), fs::perms(0711));
        for (const fs::path& sticky : { cache, cache / "releases" }) {
            fs::create_directories(sticky);
            // 01777 lets every account write, and the sticky bit stops the user from removing or
            // renaming another account's entries there.
            fs::permissions(sticky, fs::perms(01777));
        }
        // Set up with cacheHome and the user's uid before any download. The private paths the
        // tests expect lie below cacheHome.
        cacheFolder.emplace(cacheHome, user);
        // The log file opens at the first line, which the user could not create in root's data folder.
        logInfo(L"Downloads as a user in a cache that root made");
    }

    void place(const fs::path& path, const std::string& content, uid_t owner)
    {
        writeFile(path, content);
        fs::permissions(path, fs::perms(0644));
        // The file is written as root and then given to the owner, with mode 0644.
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    }

    // As the user, in a run that began at programStartTime.
    std::unique_ptr<DownloadTask> download()
    {
        // The shared cache is passed as the last argument, the folder the target lies in.
        auto task = std::make_unique<DownloadTask>(URL(fromUtf8(server.baseUrl() + "files/releases/package.zip")),
            target.wstring(), HttpHeaders {}, false, std::nullopt, cache);
        // The task is built as root and runs as the user only within this scope.
        const AsAccount asUser(user);
        task->run();
        return task;
    }

    // Every entry below the cache: owner, mode and content.
    std::map<std::string, std::string> sharedEntries() const
    {
        std::map<std::string, std::string> entries;
        for (fs::recursive_directory_iterator entry(cache), end; entry != end; ++entry) {
            struct stat status { };
            EXPECT_EQ(::lstat(entry->path().c_str(), &status), 0);
            // The low 12 mode bits are printed in decimal, so 01777 reads as 1023 and 0644 as 420.
            entries[entry->path().string()] = std::to_string(status.st_uid) + " "
                + std::to_string(status.st_mode & 07777) + " "
                + (S_ISREG(status.st_mode) ? readFile(entry->path()) : std::string());
        }
        return entries;
    }

    const fs::path cache = makeScratchFolder("sticky") / "cache";
    const fs::path target = cache / "releases" / "package.zip";
    const fs::path cacheHome = makeScratchFolder("user-cache");
    const fs::path privateTarget = cacheHome / "vostrelind" / "downloads" / "releases" / "package.zip";
    ScriptedHttpServer server { currentCopy };
    std::optional<OwnCacheFolder> cacheFolder;
};

class HeldNameTest : public SharedCacheTest, public testing::WithParamInterface<HeldNameCase> { };

TEST_P(HeldNameTest, DownloadGoesWholeIntoTheUsersOwnFolder)
{
    const HeldNameCase& c = GetParam();
    // The held name is the target itself, its .part or its .meta, owned by root or by the other
    // account.
    ASSERT_NO_FATAL_FAILURE(place(target.string() + c.suffix, "another account's", c.owner));
    // A snapshot of the shared folder, compared at the end to show nothing in it changed.
    const auto before = sharedEntries();

    LogCapture log;
    const auto first = download();
    EXPECT_EQ(first->getState(), TaskState::Succeeded) << toUtf8(first->getError().toString());
    EXPECT_EQ(first->getTargetPath(), privateTarget.wstring());
    EXPECT_EQ(readFile(privateTarget), body);
    EXPECT_EQ(readFile(privateTarget.string() + ".meta"), newMeta);
    EXPECT_FALSE(fs::exists(privateTarget.string() + ".part"));
    struct stat status { };
    ASSERT_EQ(::stat(privateTarget.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, user);
    const fs::path ownFolder = cacheHome / "vostrelind" / "downloads";
    ASSERT_EQ(::stat(ownFolder.c_str(), &status), 0);
    // The user's download folder is private to the user, with mode 0700.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // The message names the shared target, the private path and the entry that belongs to another
    // account, and it must be logged exactly once.
    const std::wstring said = L"Downloading '" + target.wstring() + L"' into '" + privateTarget.wstring() + L"': '"
        + fromUtf8(target.string() + c.suffix) + L"' belongs to another user";
    const auto infos = log.infos();
    EXPECT_EQ(std::count(infos.begin(), infos.end(), said), 1);

    // A later run asks whether its own copy is still current.
    fs::last_write_time(privateTarget.string() + ".meta", programStartTime - 3600);
    // The private meta now dates from before the run, so it is not taken as confirmed and the
    // second download asks with its ETag.
    const auto later = download();
    EXPECT_EQ(later->getState(), TaskState::Succeeded) << toUtf8(later->getError().toString());
    EXPECT_EQ(later->getTargetPath(), privateTarget.wstring());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hasHeader("if-none-match"));
    // The second request carries the private meta's ETag and gets a 304, so the private copy
    // stays.
    EXPECT_EQ(requests[1].header("if-none-match"), "\"new\"");
    EXPECT_EQ(later->getResponseCode(), 304);
    EXPECT_EQ(readFile(privateTarget), body);

    // Neither download changed any entry below the shared cache.
    EXPECT_EQ(sharedEntries(), before);
}

// Owner 0 is root and 65534 is the other account. The suffix picks which name is held.
INSTANTIATE_TEST_SUITE_P(Table, HeldNameTest,
    testing::Values(HeldNameCase { "rootsOlderTarget", "", 0 }, HeldNameCase { "nobodysTarget", "", 65534 },
        HeldNameCase { "nobodysPart", ".part", 65534 }, HeldNameCase { "rootsMeta", ".meta", 0 },
        HeldNameCase { "nobodysMeta", ".meta", 65534 }),
    [](const testing::TestParamInfo<HeldNameCase>& info) { return std::string(info.param.name); });

// Another account takes one of the download's names while it runs, after the
// look before it: the shared folder refuses the write, and the bytes go to
// the user's own folder all the same. Root plays that account in the middle
// of the user's run.
struct TakenDuringCase {
    const char* name;
    const char* suffix;
    // Taken before the ".part" is put in place, else once it is.
    bool beforePart;
};

void PrintTo(const TakenDuringCase& c, std::ostream* out)
{
    *out << c.name;
}

class TakenDuringTheDownloadTest : public SharedCacheTest, public testing::WithParamInterface<TakenDuringCase> {
protected:
    class TakingDownload : public DownloadTask {
    public:
        TakingDownload(TakenDuringTheDownloadTest& test, URL url, std::wstring target, fs::path shared)
            : DownloadTask(std::move(url), std::move(target), HttpHeaders {}, false, std::nullopt, std::move(shared))
            , test(test)
        {
        }

    protected:
        // The row decides whether take() runs before the base reset or after it. The row's own
        // comment ties that reset to putting the .part in place.
        Result<> resetOutputStream() override
        {
            if (test.GetParam().beforePart)
                test.take();
            Result<> reset = DownloadTask::resetOutputStream();
            if (!test.GetParam().beforePart)
                test.take();
            return reset;
        }

    private:
        TakenDuringTheDownloadTest& test;
    };

    void take()
    {
        // Guards against a later call of resetOutputStream placing the entry a second time.
        if (taken)
            return;
        taken = true;
        // Acts as root while placing the entry, in the middle of the user's run.
        const AsAccount asRoot(0);
        place(target.string() + GetParam().suffix, "another account's", 65534);
    }

    bool taken = false;
};

TEST_P(TakenDuringTheDownloadTest, TheBytesGoToTheUsersOwnFolder)
{
    TakingDownload task(*this, URL(fromUtf8(server.baseUrl() + "files/releases/package.zip")), target.wstring(), cache);
    {
        const AsAccount asUser(user);
        task.run();
    }

    EXPECT_EQ(task.getState(), TaskState::Succeeded) << toUtf8(task.getError().toString());
    EXPECT_EQ(task.getTargetPath(), privateTarget.wstring());
    EXPECT_EQ(readFile(privateTarget), body);
    EXPECT_EQ(readFile(privateTarget.string() + ".meta"), newMeta);
    // One request only: the switch to the private folder fetches nothing twice.
    EXPECT_EQ(server.requests().size(), 1u);
    // The other account's entry stays, and nothing of the user's is left beside it.
    const std::string takenName = target.string() + GetParam().suffix;
    // Only the releases folder (root's, 01777 shown as 1023) and the taken entry (the other
    // account's, 0644 shown as 420) remain. The iterator does not list the cache folder itself.
    EXPECT_EQ(sharedEntries(), (std::map<std::string, std::string> { { (cache / "releases").string(), "0 1023 " },
                                   { takenName, "65534 420 another account's" } }));
}

INSTANTIATE_TEST_SUITE_P(Table, TakenDuringTheDownloadTest,
    testing::Values(TakenDuringCase { "targetDuringTheTransfer", "", false },
        TakenDuringCase { "partBeforeItIsMade", ".part", true }),
    [](const testing::TestParamInfo<TakenDuringCase>& info) { return std::string(info.param.name); });

// The user's copy written into the shared folder is the one a reader takes:
// an earlier copy in the user's own folder goes.
TEST_F(SharedCacheTest, ASharedCopyDropsTheUsersOwnEarlierOne)
{
    // These folders are made as root, so each level up to cacheHome is given to the user.
    fs::create_directories(privateTarget.parent_path());
    for (fs::path folder = privateTarget.parent_path(); folder != cacheHome; folder = folder.parent_path())
        ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    ASSERT_NO_FATAL_FAILURE(place(privateTarget, "an earlier run's", user));
    ASSERT_NO_FATAL_FAILURE(place(privateTarget.string() + ".meta", newMeta, user));

    const auto task = download();
    EXPECT_EQ(task->getState(), TaskState::Succeeded) << toUtf8(task->getError().toString());
    // No other account holds a name in the shared folder, so the user's copy goes there.
    EXPECT_EQ(task->getTargetPath(), target.wstring());
    EXPECT_EQ(readFile(target), body);
    // The earlier private copy and its meta are removed, so a reader finds only the shared copy.
    EXPECT_FALSE(fs::exists(privateTarget));
    EXPECT_FALSE(fs::exists(privateTarget.string() + ".meta"));
}

TEST_F(SharedCacheTest, UsersOwnFilesThereStayInUse)
{
    // The user's own files in the shared folder are used as the user's copy.
    ASSERT_NO_FATAL_FAILURE(place(target, "the user's copy", user));
    ASSERT_NO_FATAL_FAILURE(place(target.string() + ".meta", newMeta, user));
    // An hour before the run, so the request is made with the meta's ETag instead of being
    // skipped.
    fs::last_write_time(target.string() + ".meta", programStartTime - 3600);

    const auto task = download();
    EXPECT_EQ(task->getState(), TaskState::Succeeded) << toUtf8(task->getError().toString());
    EXPECT_EQ(task->getTargetPath(), target.wstring());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("if-none-match"), "\"new\"");
    EXPECT_EQ(readFile(target), "the user's copy");
    // No private folder is made while the shared names are the user's own.
    EXPECT_FALSE(fs::exists(cacheHome / "vostrelind"));
}

// The user's own link is followed only to a folder of the user's.
TEST_F(SharedCacheTest, OwnFolderThatLinksToAnotherAccountsFolderFailsTheDownload)
{
    // Root holds the target, which would send the download to the private folder.
    ASSERT_NO_FATAL_FAILURE(place(target, "root's", 0));
    const fs::path elsewhere = makeScratchFolder("elsewhere");
    ASSERT_EQ(::chown(elsewhere.c_str(), nobodyUserId, nobodyUserId), 0);
    // The private folder's top is a link to a folder of the other account's.
    fs::create_directory_symlink(elsewhere, cacheHome / "vostrelind");
    const auto before = sharedEntries();

    const auto task = download();
    EXPECT_EQ(task->getState(), TaskState::Failed);
    // The task refuses the folder before asking the server, and writes neither there nor in the
    // shared cache.
    EXPECT_EQ(task->getError().getMessage(), L"Unable to create target directory.");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(sharedEntries(), before);
}

TEST(DownloadTaskTest, PartReplacedDuringTheTransferIsNotTakenAsTheDownload)
{
    const fs::path folder = makeScratchFolder("swapped-part");
    const fs::path target = folder / "index.json";
    writeFile(folder / "planted", "someone else's");
    // The request arrives once ".part" is made: another account's file takes its name then.
    ScriptedHttpServer server([&](const RecordedRequest&) {
        fs::rename(folder / "planted", folder / "index.json.part");
        return fullReply();
    });
    DownloadTask task(URL(fromUtf8(server.baseUrl() + "index.json")), target.wstring(), {}, false, std::nullopt);
    task.run();
    EXPECT_EQ(task.getState(), TaskState::Failed);
    // The task fails with the target's name instead of moving the swapped file in, and writes no
    // meta for it.
    EXPECT_EQ(task.getError().getMessage(), L"Unable to create: " + target.wstring());
    EXPECT_FALSE(fs::exists(folder / "index.json.meta"));
}

TEST(DownloadTaskTest, SecondDownloadInTheSameRunMakesNoRequest)
{
    const fs::path target = makeScratchFolder("twice") / "index.json";
    ScriptedHttpServer server;
    server.script({ fullReply() });
    const URL address(fromUtf8(server.baseUrl() + "index.json"));
    DownloadTask first(address, target.wstring(), {}, false, std::nullopt);
    first.run();
    // Capture starts after the first download, so only the second's messages are checked.
    LogCapture log;
    DownloadTask second(address, target.wstring(), {}, false, std::nullopt);
    second.run();
    EXPECT_EQ(second.getState(), TaskState::Succeeded);
    // The first download stamped its meta within this run, so the second is answered from disk.
    EXPECT_EQ(server.requests().size(), 1u);
    const auto infos = log.infos();
    EXPECT_NE(std::find(infos.begin(), infos.end(), L"File already exists"), infos.end());
}

TEST(DownloadTaskTest, TargetThatCannotBeRemovedIsRenamedAway)
{
    // A non-empty folder in the target's place resists removal but not renaming.
    const fs::path folder = makeScratchFolder("stuck");
    const fs::path target = folder / "package.zip";
    // A folder with an entry inside stands at the target's name.
    fs::create_directories(target / "inside");
    ScriptedHttpServer server;
    server.script({ fullReply() });
    // force is set, so the meta is ignored and the reply must replace what stands at the target.
    DownloadTask task(URL(fromUtf8(server.baseUrl())), target.wstring(), {}, true, std::nullopt);
    task.run();
    EXPECT_EQ(task.getState(), TaskState::Succeeded) << task.getError().toString();
    EXPECT_EQ(readFile(target), body);
    // The folder is moved aside, contents and all, to the target's name with .old0 appended.
    EXPECT_TRUE(fs::is_directory(folder / "package.zip.old0" / "inside"));
}

TEST(DownloadTaskTest, FullDiskFailsTheDownloadAndKeepsTheOldTarget)
{
    const fs::path folder = makeScratchFolder("full");
    const fs::path target = folder / "package.zip";
    writeFile(target, "old content");
    // One MiB is offered, while the helper runs the download in its own process with a limit of
    // 65536 bytes.
    const std::string large(1024 * 1024, 'x');
    ScriptedHttpServer server([&](const RecordedRequest&) { return reply("HTTP/1.1 200 OK", large); });
    const int child = startHelper("download_with_file_limit", { server.baseUrl(), target.string(), "65536" });
    // The child's exit status carries the task's final state.
    EXPECT_EQ(waitForExit(child), static_cast<int>(TaskState::Failed));
    EXPECT_EQ(readFile(target), "old content");
    // A failed download writes no meta.
    EXPECT_FALSE(fs::exists(folder / "package.zip.meta"));
}

} // namespace
