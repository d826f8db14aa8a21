// Every local user may rename and replace the folders of the shared data
// folder while a command works in them. A link to a folder outside, swapped in
// for a folder the command has looked at, must never take the work there.

#include "common/channel/ExecuteCommand.h"
#include "common/platform/FileTrust.h"

#include "installer/support/PackageFixtures.h"
#include "linux/platform/FolderWalkSeam.h"
#include "support/DefaultAcl.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

const std::wstring linkRefused = L"A link stands where a folder was expected";

// What another user's folder holds, with the modes: nothing of it may change.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
        struct stat status { };
        ::lstat(entry->path().c_str(), &status);
        const std::string content = fs::is_regular_file(entry->path()) ? readFile(entry->path()) : std::string();
        entries[entry->path().lexically_relative(folder).string()] = std::to_string(status.st_mode) + ":" + content;
    }
    return entries;
}

// Folders like those of the data folder: everyone may write them.
void makeSharedFolders(const fs::path& folder, const fs::path& top)
{
    fs::create_directories(folder);
    for (fs::path step = folder; step != top.parent_path(); step = step.parent_path())
        fs::permissions(step, fs::all_all);
}

class PlantedLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        base = makeScratchFolder("planted-link");
        shared = base / "shared";
        makeSharedFolders(shared / "tree" / "a" / "b", shared);
        writeFile(shared / "tree" / "a" / "b" / "file.txt", "ours");
        outside = base / "outside";
        writeFile(outside / "file.txt", "not ours");
        writeFile(outside / "inner" / "deep.txt", "not ours either");
        fs::permissions(outside / "file.txt", fs::owner_read | fs::owner_write);
        fs::permissions(outside / "inner", fs::owner_all);
        fs::permissions(outside, fs::owner_all);
        before = snapshot(outside);
    }

    void TearDown() override
    {
        setFolderOpenHook({});
        EXPECT_EQ(snapshot(outside), before);
    }

    // Just before the command opens the folder, it becomes a link to the
    // outside folder, this process's own or the link owner's.
    void swapWhenOpened(const fs::path& folder, std::optional<unsigned> linkOwner = std::nullopt)
    {
        setFolderOpenHook([this, folder, linkOwner](const fs::path& opened) {
            if (opened != folder || swapped)
                return;
            swapped = true;
            fs::rename(folder, folder.string() + ".real");
            fs::create_directory_symlink(outside, folder);
            if (linkOwner) {
                EXPECT_EQ(::lchown(folder.c_str(), *linkOwner, *linkOwner), 0) << folder;
            }
        });
    }

    CommandResult run(const std::vector<std::wstring>& tokens)
    {
        message.clear();
        return executeCommand(tokens, message, currentAccount());
    }

    fs::path base;
    fs::path shared;
    fs::path outside;
    std::map<std::string, std::string> before;
    bool swapped = false;
    std::wstring message;
};

std::wstring at(const fs::path& shared, const char* relative)
{
    return (shared / relative).wstring();
}

struct SwapCase {
    const char* label;
    // The command: its name, then its arguments, each a path below the shared
    // folder or, when empty, an empty argument.
    std::vector<const char*> command;
    // The folder swapped, below the shared folder.
    const char* swappedFolder;
    CommandResult result;
    // What the message holds: empty for none at all.
    std::wstring messagePart;
    // What is gone afterwards, below the shared folder.
    const char* removed = nullptr;
};

void PrintTo(const SwapCase& swap, std::ostream* out)
{
    *out << swap.label;
}

std::vector<std::wstring> commandTokens(const std::vector<const char*>& command, const fs::path& shared)
{
    std::vector<std::wstring> tokens { fs::path(command.front()).wstring() };
    for (auto argument = command.begin() + 1; argument != command.end(); ++argument)
        tokens.push_back(**argument ? at(shared, *argument) : std::wstring());
    return tokens;
}

class SwappedFolderTest : public PlantedLinkTest, public testing::WithParamInterface<SwapCase> { };

TEST_P(SwappedFolderTest, NeverReachesTheFolderOutside)
{
    const SwapCase& swap = GetParam();
    writeZip(shared / "package.zip", { { "x/file.txt", "zipped" } });
    makeSharedFolders(shared / "tree" / "unpacked" / "x", shared);
    swapWhenOpened(shared / swap.swappedFolder);

    EXPECT_EQ(run(commandTokens(swap.command, shared)), swap.result) << message;
    EXPECT_TRUE(swapped);
    if (swap.messagePart.empty()) {
        EXPECT_EQ(message, L"");
    } else {
        EXPECT_NE(message.find(swap.messagePart), std::wstring::npos) << message;
    }
    if (swap.removed) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(shared / swap.removed)));
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, SwappedFolderTest,
    testing::Values(
        // The link goes as a link; the folder it replaced goes too, being in the tree.
        SwapCase { "delete", { "delete", "tree" }, "tree/a/b", CommandResult::Ok, L"", "tree" },
        SwapCase { "deleteTheFolderItself", { "delete", "tree/a/b" }, "tree/a/b", CommandResult::Ok, L"", "tree/a/b" },
        SwapCase { "unzipOnTheWayToTheTarget", { "unzip", "package.zip", "", "tree/a/b/unpacked" }, "tree/a/b",
            CommandResult::Failed, linkRefused },
        SwapCase { "moveFrom", { "move", "tree/a/b/file.txt", "tree/moved.txt" }, "tree/a/b", CommandResult::Failed,
            linkRefused },
        SwapCase { "moveInto", { "move", "package.zip", "tree/a/b/file.txt" }, "tree/a/b", CommandResult::Failed,
            linkRefused },
        SwapCase { "copy", { "copy", "tree", "copy" }, "tree/a/b", CommandResult::Failed, linkRefused },
        // As for any link: it is neither changed nor descended into.
        SwapCase { "relax", { "relax", "tree" }, "tree/a/b", CommandResult::Ok, L"" }),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.label); });

// Nothing is written into the folder that stands at the target: a link put
// inside it leads nowhere, and goes with the folder it was in.
TEST_F(PlantedLinkTest, UnzipNeverEntersTheFolderItReplaces)
{
    writeZip(shared / "package.zip", { { "x/file.txt", "zipped" } });
    makeSharedFolders(shared / "tree" / "unpacked", shared);
    fs::create_directory_symlink(outside, shared / "tree" / "unpacked" / "x");

    EXPECT_EQ(run(commandTokens({ "unzip", "package.zip", "", "tree/unpacked" }, shared)), CommandResult::Ok)
        << message;
    EXPECT_FALSE(fs::is_symlink(shared / "tree" / "unpacked" / "x"));
    EXPECT_EQ(readFile(shared / "tree" / "unpacked" / "x" / "file.txt"), "zipped");
}

struct OpenedFolderCase {
    const char* label;
    unsigned mode;
    // An administrator's access list on the folder, if any.
    const char* accessList;
};

void PrintTo(const OpenedFolderCase& opened, std::ostream* out)
{
    *out << opened.label;
}

class OpenedRootsFolderTest : public PlantedLinkTest, public testing::WithParamInterface<OpenedFolderCase> { };

// A folder of root's that another account may write in, through its group's
// write bit or an access list: that account's link swapped in there for
// root's folder is never followed, not even by root's own run.
TEST_P(OpenedRootsFolderTest, AnotherAccountsLinkSwappedInIsNeverFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the link to another account";
    const OpenedFolderCase& opened = GetParam();
    const fs::path lib = base / "lib";
    fs::create_directories(lib / "Vostrelind");
    ASSERT_EQ(::chmod(lib.c_str(), opened.mode), 0);
    if (opened.accessList)
        setAccessAcl(lib, opened.accessList);
    swapWhenOpened(lib / "Vostrelind", 65533u);

    EXPECT_EQ(run({ L"create", (lib / "Vostrelind" / "new").wstring() }), CommandResult::Failed);
    EXPECT_TRUE(swapped);
    EXPECT_NE(message.find(linkRefused), std::wstring::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(AnotherAccountMayWrite, OpenedRootsFolderTest,
    testing::Values(OpenedFolderCase { "groupOfRoot", 0775, nullptr },
        OpenedFolderCase { "accessListGrant", 0755, "u::rwx,u:65533:rwx,g::r-x,m::rwx,o::r-x" }),
    [](const testing::TestParamInfo<OpenedFolderCase>& info) { return std::string(info.param.label); });

TEST_F(PlantedLinkTest, CreateNamesTheLinkInItsMessage)
{
    swapWhenOpened(shared / "tree" / "a" / "b");
    EXPECT_EQ(run({ L"create", at(shared, "tree/a/b/new") }), CommandResult::Failed);
    EXPECT_EQ(message, L"Could not create directory '" + at(shared, "tree/a/b/new") + L"': " + linkRefused);
}

timespec monotonicNow()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

long microsecondsSince(const timespec& start)
{
    const timespec now = monotonicNow();
    return (now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000;
}

// The other user's side: keeps the folder swapped for a link to the outside
// folder about half of the time, switching every few microseconds, and says
// so on started once it has begun. Writes a byte to linkTaken each time it
// finds its link taken away, as a removal that meets the link does. Ends on
// its own after ten seconds. Runs in a child of fork(), so it only makes
// calls that are safe there: its paths are made before.
[[noreturn]] void swapUntilKilled(const char* folder, const char* away, const char* outside, int started, int linkTaken)
{
    const timespec start = monotonicNow();
    while (microsecondsSince(start) < 10'000'000) {
        if (::rename(folder, away) != 0)
            continue;
        ::symlink(outside, folder);
        if (started >= 0) {
            ::write(started, "s", 1);
            ::close(started);
            started = -1;
        }
        for (const timespec linked = monotonicNow(); microsecondsSince(linked) < 20;) { }
        if (::unlink(folder) != 0 && errno == ENOENT)
            ::write(linkTaken, "t", 1);
        ::rename(away, folder);
        for (const timespec restored = monotonicNow(); microsecondsSince(restored) < 20;) { }
    }
    ::_exit(0);
}

// How many bytes the descriptor gives until its end.
int bytesUntilEnd(int descriptor)
{
    int count = 0;
    char buffer[256];
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        count += static_cast<int>(got);
    return count;
}

TEST_F(PlantedLinkTest, DeleteOfADeepTreeWhileAnotherProcessSwapsItsFoldersTouchesNothingOutside)
{
    // Names that the tree holds too: a removal by path through the link would find them.
    for (int file = 0; file < 20; ++file)
        writeFile(outside / ("f" + std::to_string(file)), "not ours");
    before = snapshot(outside);
    // Enough rounds for a removal that looks at a folder and then opens it by
    // path to lose files outside; past the deadline only until the removal has
    // met the link at all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    const std::string swappedFolder = (shared / "deep" / "l1" / "l2").string();
    const std::string away = swappedFolder + ".away";
    int linksTaken = 0;
    for (int rounds = 0; rounds < 60 && (linksTaken == 0 || std::chrono::steady_clock::now() < deadline); ++rounds) {
        fs::path deep = shared / "deep";
        for (const char* level : { "l1", "l2", "l3", "l4", "l5" }) {
            deep /= level;
            makeSharedFolders(deep, shared);
            for (int file = 0; file < 20; ++file)
                writeFile(deep / ("f" + std::to_string(file)), "ours");
            writeFile(deep / "file.txt", "ours");
        }
        int started[2];
        int linkTaken[2];
        ASSERT_EQ(::pipe(started), 0);
        ASSERT_EQ(::pipe(linkTaken), 0);
        const pid_t swapper = ::fork();
        ASSERT_GE(swapper, 0);
        if (swapper == 0) {
            ::close(started[0]);
            ::close(linkTaken[0]);
            swapUntilKilled(swappedFolder.c_str(), away.c_str(), outside.c_str(), started[1], linkTaken[1]);
        }
        ::close(started[1]);
        ::close(linkTaken[1]);
        char signal = 0;
        ASSERT_EQ(::read(started[0], &signal, 1), 1);
        ::close(started[0]);

        run({ L"delete", at(shared, "deep") });
        ::kill(swapper, SIGKILL);
        ::waitpid(swapper, nullptr, 0);
        linksTaken += bytesUntilEnd(linkTaken[0]);
        ::close(linkTaken[0]);
        ASSERT_EQ(snapshot(outside), before) << "round " << rounds << ": " << message;
        fs::remove_all(shared / "deep");
    }
    EXPECT_GT(linksTaken, 0) << "the removal never met the link, so the rounds showed nothing";
}

} // namespace
