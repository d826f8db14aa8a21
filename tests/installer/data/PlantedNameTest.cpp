// Names that another account plants in the folders every account may write:
// what a user's run meets there never ends it, hangs it, redirects it or makes
// it ask for administrator rights. The other account is "nobody"; the user is
// a second unprivileged account; the rows need root to be both.

#include "common/channel/ExecuteCommand.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/DownloadTask.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"
#include "common/system/Utf8.h"
#include "common/system/VersionInfo.h"
#include "linux/platform/FolderWalkSeam.h"

#include "installer/support/AsNobody.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/acl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Id of the unprivileged account whose run each row checks; the account that plants is
// nobodyUserId.
constexpr uid_t user = 65533;
// Body the scripted server sends for every request; rows that download expect exactly this text.
const std::string served = "the package as served";

void ownedByNobody(const fs::path& path)
{
    // lchown changes the owner of a symlink itself rather than of its target.
    ASSERT_EQ(::lchown(path.c_str(), nobodyUserId, nobodyUserId), 0) << path;
}

// A folder of nobody's that nobody else can empty.
void plantFullFolder(const fs::path& path)
{
    // The kept file and the folder belong to nobody, and the folder is 0755, so the user can
    // neither delete the file nor remove the folder.
    fs::create_directories(path);
    writeFile(path / "kept", "nobody's");
    ownedByNobody(path / "kept");
    ownedByNobody(path);
    fs::permissions(path, fs::perms(0755));
}

class PlantedName;

struct PlantedCase {
    const char* name;
    // Runs as root before the user's run and puts the planted name in place.
    std::function<void(PlantedName&)> plant;
    // Run as the user; what came of it.
    std::function<std::string(PlantedName&)> run;
    std::string expected;
};

void PrintTo(const PlantedCase& plantedCase, std::ostream* out)
{
    *out << plantedCase.name;
}

class PlantedName : public testing::TestWithParam<PlantedCase> {
public:
    // Paths follow the process-wide layout: the data folder, a "planted" cache subfolder with the
    // download target in it, and the session lock file under the shared lock folder.
    const fs::path data = fs::path(PathLayout::get().dataFolder);
    const fs::path cache = data / "cache" / "planted";
    const fs::path target = cache / "package.zip";
    const fs::path lockFile = processRoot().path() / "tmp" / "vostrelind-locks" / "vld_session";
    // Every request gets a 200 with the fixed body, whatever path was asked for.
    ScriptedHttpServer server { [](const RecordedRequest&) {
        ScriptedReply reply;
        reply.statusLine = "HTTP/1.1 200 OK";
        reply.body = served;
        return reply;
    } };
    // FIFOs that a run may wait on; opened for writing when it does.
    std::vector<fs::path> fifos;
    // Set by TearDown or unblock so the swapping thread ends before it is joined.
    std::atomic<bool> stopSwapping { false };
    std::thread swapper;

    // Open to all, so that the user's own process can end a wait on it.
    void makeFifo(const fs::path& path)
    {
        // mkfifo applies the umask, so chmod afterwards makes the mode exactly 0666.
        ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path;
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0) << path;
        ownedByNobody(path);
        fifos.push_back(path);
    }

    // Exchanges the two names as fast as it can, until the run is over.
    void keepSwapping(const fs::path& one, const fs::path& other)
    {
        // RENAME_EXCHANGE swaps the two names atomically, so each name always holds one of the two
        // files. A failed swap is ignored and the loop tries again.
        swapper = std::thread([this, one, other] {
            while (!stopSwapping)
                ::renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
        });
    }

    // Downloads the served body to the target as the current account, and reports either the error
    // text or what the target then holds.
    std::string download()
    {
        DownloadTask task(URL(fromUtf8(server.baseUrl() + "package.zip")), target.wstring(), {}, false, std::nullopt);
        task.run();
        if (task.getState() != TaskState::Succeeded)
            return "failed: " + toUtf8(task.getError().toString());
        return "downloaded " + readFile(target);
    }

protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as two other accounts";
        // The way down for the other accounts, and the shared folders as the program makes them.
        fs::permissions(processRoot().path(), fs::perms(0711));
        fs::remove_all(data);
        fs::create_directories(cache);
        // Walks from the planted cache up to and including the data folder, making each folder
        // writable by all.
        for (fs::path folder = cache; folder != data.parent_path(); folder = folder.parent_path())
            fs::permissions(folder, fs::perms(0777));
        // Makes the shared lock folder that lockFile lies in, then removes any lock file an
        // earlier test left behind.
        ASSERT_TRUE(sharedLockFolder().ok());
        fs::remove(lockFile);
    }

    void TearDown() override
    {
        // Stops the swapper before removing the folders it renames in.
        stopSwapping = true;
        if (swapper.joinable())
            swapper.join();
        // Clears the folder-open hook so it cannot fire in later tests.
        setFolderOpenHook({});
        fs::remove_all(data);
        fs::remove_all(lockFile);
    }

    // Ends a run that waits on a planted FIFO, after the failure is recorded;
    // called as the user, since the ids are the whole process's.
    void unblock()
    {
        stopSwapping = true;
        if (swapper.joinable())
            swapper.join();
        for (const fs::path& fifo : fifos) {
            // A non-blocking open for writing lets a reader blocked in opening the FIFO go on, and
            // closing it right away gives that reader end-of-file. With no reader waiting, the
            // open fails and is skipped.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
    }
};

TEST_P(PlantedName, TheUsersRunGoesOnAsIfNothingWereThere)
{
    // A fatal assertion while planting ends the test before the user's run starts.
    ASSERT_NO_FATAL_FAILURE(GetParam().plant(*this));
    std::future<std::string> running;
    {
        const AsAccount asUser(user);
        // The run goes on its own thread so that a hang can be noticed; it runs under the user's
        // ids, which the account switch sets for the whole process.
        running = std::async(std::launch::async, [this] { return GetParam().run(*this); });
        // Every two minutes without a result, a failure is recorded and the run is released, so a
        // hang becomes a failure instead of stalling the suite.
        while (running.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            ADD_FAILURE() << "the run waits on what the other account planted";
            unblock();
        }
    }
    // get is called after the account switch is undone, once the run has ended.
    EXPECT_EQ(running.get(), GetParam().expected);
}

// Two accesses of the session, as every start makes; what they left and how
// often the log named the lock file.
std::string saveSessionTwice(PlantedName& test)
{
    LogCapture log;
    try {
        // Each pass saves a fresh session; finding the second id in the session file shows the
        // last save went through.
        for (const wchar_t* id : { L"first", L"second" }) {
            ptr<Session> session(new Session);
            session->setSessionId(id);
            session->save();
        }
    } catch (const std::exception& failure) {
        return std::string("ended: ") + failure.what();
    }
    const auto warnings = log.warnings();
    const std::wstring lockFile = test.lockFile.wstring();
    // Counts warnings that mention the lock file's path, and separately the exact message about
    // going on without the mutex.
    const auto aboutTheFile = std::count_if(warnings.begin(), warnings.end(),
        [&](const std::wstring& line) { return line.find(lockFile) != std::wstring::npos; });
    const auto goingOn = std::count(warnings.begin(), warnings.end(),
        L"Session: going on without the mutex 'vld_session': its lock file cannot be used");
    const bool saved = readFile(sessionFilePath()).find("\"id\": \"second\"") != std::string::npos;
    return std::string(saved ? "saved" : "not saved") + ", lock file named " + std::to_string(aboutTheFile)
        + " time(s), going on without it " + std::to_string(goingOn) + " time(s)";
}

// Expected for every lock file row: the session is saved, the lock file is named in one warning,
// and both accesses warn that they go on without the mutex.
const std::string savedWithOneWarning = "saved, lock file named 1 time(s), going on without it 2 time(s)";

std::string readInstalledCopyOften(PlantedName&)
{
    const fs::path installed = PathLayout::get().installerExePath();
    // 2000 reads while the swapper runs, so some reads meet the FIFO and some the plain file;
    // returning at all is the result.
    for (int read = 0; read < 2000; ++read)
        readVersionInfoStrings(installed);
    return "read";
}

std::string readServerAddress(PlantedName&)
{
    // Builds a layout from the real known folders and returns its web base URL, which the
    // swapped-address row expects to come from the user's own file.
    return toUtf8(PathLayout(queryKnownFolders()).webBaseUrl);
}

std::string relaxDataFolder(PlantedName& test)
{
    std::wstring message;
    const CommandResult result = executeCommand({ L"relax", test.data.wstring() }, message, user);
    // Any result other than Ok or Failed is reported as asking for rights, together with the
    // command's message.
    return result == CommandResult::Ok    ? "ok"
        : result == CommandResult::Failed ? "failed: " + toUtf8(message)
                                          : "asks for rights: " + toUtf8(message);
}

void denyTheUser(const fs::path& folder)
{
    fs::create_directories(folder);
    writeFile(folder / "inside", "nobody's");
    // Denies the named user every right while owner, group and others keep rwx; the rwx mask keeps
    // the named entry in force.
    acl_t access = acl_from_text(("u::rwx,u:" + std::to_string(user) + ":---,g::rwx,m::rwx,o::rwx").c_str());
    // Default ACL that entries made inside the folder inherit.
    acl_t inherited = acl_from_text("u::rwx,g::rwx,o::rwx");
    ASSERT_TRUE(access && inherited);
    ASSERT_EQ(acl_set_file(folder.c_str(), ACL_TYPE_ACCESS, access), 0);
    ASSERT_EQ(acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, inherited), 0);
    acl_free(access);
    acl_free(inherited);
    ownedByNobody(folder / "inside");
    ownedByNobody(folder);
}

const PlantedCase cases[] = {
    { "lockFileAsFolder", [](PlantedName& t) { plantFullFolder(t.lockFile); }, saveSessionTwice, savedWithOneWarning },
    { "lockFileAsFifo", [](PlantedName& t) { t.makeFifo(t.lockFile); }, saveSessionTwice, savedWithOneWarning },
    { "lockFileAsLink",
        [](PlantedName& t) {
            // A link to /dev/null at the lock file's name; lchown makes the link itself nobody's.
            fs::create_symlink("/dev/null", t.lockFile);
            ownedByNobody(t.lockFile);
        },
        saveSessionTwice, savedWithOneWarning },
    { "lockFileClosedToOthers",
        [](PlantedName& t) {
            writeFile(t.lockFile, "");
            fs::permissions(t.lockFile, fs::perms(0600));
            ownedByNobody(t.lockFile);
        },
        saveSessionTwice, savedWithOneWarning },
    { "fifoSwappedWithAFileAtTheInstalledCopy",
        [](PlantedName& t) {
            const fs::path installed = PathLayout::get().installerExePath();
            const fs::path other = t.data / "nobody's file";
            writeFile(other, "not a program");
            ownedByNobody(other);
            // The installed copy's name becomes a nobody-owned FIFO that swaps with a plain file.
            // Both names go into fifos, so unblock can release a read on whichever one is the
            // FIFO.
            t.makeFifo(installed);
            t.fifos.push_back(other);
            t.keepSwapping(installed, other);
        },
        readInstalledCopyOften, "read" },
    { "folderAtThePart", [](PlantedName& t) { plantFullFolder(t.target.string() + ".part"); },
        [](PlantedName& t) { return t.download(); }, "downloaded " + served },
    { "foldersAtTheTargetAndEveryOldName",
        [](PlantedName& t) {
            // The target name and the even-digit .old names are all taken by full folders, yet
            // reading the target is expected to give the served body.
            plantFullFolder(t.target);
            for (const char digit : { '0', '2', '4', '6', '8' })
                plantFullFolder(t.target.string() + ".old" + digit);
        },
        [](PlantedName& t) { return t.download(); }, "downloaded " + served },
    { "serverAddressSwappedAfterItsFolderIsOpened",
        [](PlantedName& t) {
            const fs::path address = t.data / "server.txt";
            const fs::path own = t.data / "own server.txt";
            writeFile(address, "http://127.0.0.1:1/nobody/\n");
            fs::permissions(address, fs::perms(0644));
            ownedByNobody(address);
            writeFile(own, "http://127.0.0.1:1/own/\n");
            fs::permissions(own, fs::perms(0644));
            ASSERT_EQ(::chown(own.c_str(), user, user), 0);
            // The user's own file takes the name once the last folder is about to be opened.
            setFolderOpenHook([folder = t.data, own, address](const fs::path& opened) {
                boost::system::error_code gone;
                if (opened == folder)
                    fs::rename(own, address, gone);
            });
        },
        readServerAddress, "http://127.0.0.1:1/own/" },
    { "folderThatShutsTheUserOut",
        [](PlantedName& t) {
            std::wstring message;
            // Relaxes the data folder as id 0 first, then plants a folder in the cache that shuts
            // the user out.
            ASSERT_EQ(executeCommand({ L"relax", t.data.wstring() }, message, 0), CommandResult::Ok) << toUtf8(message);
            denyTheUser(t.cache / "nobody's");
        },
        relaxDataFolder, "ok" },
};

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedName, testing::ValuesIn(cases), [](const auto& info) { return info.param.name; });

} // namespace
