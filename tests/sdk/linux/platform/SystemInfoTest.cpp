/*
 * Checks the Linux answers to system questions and shell actions. Elevation must match an
 * effective user id of 0. Process liveness is checked on this process, on process 1, on ids that
 * kill() treats as groups, and on a spawned and reaped child. The product name must end with the
 * kernel release. Trash moves must land under the home folder in the temporary root. A message box
 * with no display must print to standard error, and folder browsing must return nothing.
 */
#include "common/platform/SystemInfo.h"
#include "common/platform/Shell.h"
#include "common/system/Utf8.h"

#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

// The POSIX environment, handed to posix_spawn so the child gets this test's environment.
extern char** environ;

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

TEST(SystemInfo, ElevationIsTheEffectiveUser)
{
    EXPECT_EQ(isProcessElevated(), ::geteuid() == 0);
}

TEST(SystemInfo, RunningProcesses)
{
    EXPECT_TRUE(isProcessRunning(static_cast<int>(::getpid())));
    // Process 1, the init process, exists on any running Linux system.
    EXPECT_TRUE(isProcessRunning(1));
    // Ids that kill() reads as process groups are never a running process.
    EXPECT_FALSE(isProcessRunning(0));
    EXPECT_FALSE(isProcessRunning(-1));

    pid_t ended = 0;
    char truePath[] = "/bin/true";
    char* argv[] = { truePath, nullptr };
    // Runs /bin/true and reaps it with waitpid, so its id no longer names a process.
    ASSERT_EQ(posix_spawn(&ended, argv[0], nullptr, nullptr, argv, environ), 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    EXPECT_FALSE(isProcessRunning(static_cast<int>(ended)));
}

TEST(SystemInfo, ProductNameEndsWithTheKernelRelease)
{
    struct utsname names { };
    ASSERT_EQ(::uname(&names), 0);
    const std::wstring release = fromUtf8(names.release);
    const std::wstring name = windowsProductName();
    // This guarantees the name is longer than the release, so the start index below cannot
    // underflow.
    ASSERT_GT(name.size(), release.size());
    // The last release.size() + 1 characters must be one space followed by the release.
    EXPECT_EQ(name.substr(name.size() - release.size() - 1), L" " + release);
}

TEST(Shell, MovesFilesAndFoldersToTheTrash)
{
    const fs::path folder = makeScratchFolder("trash");
    std::ofstream(folder / "old.txt") << "old";
    fs::create_directories(folder / "old folder" / "inside");

    // No "sub" folder exists, so this path reaches old.txt only if ".." is resolved on the text.
    EXPECT_TRUE(moveToRecycleBin(folder / "sub" / ".." / "old.txt"));
    EXPECT_TRUE(moveToRecycleBin(folder / "old folder"));
    EXPECT_FALSE(fs::exists(folder / "old.txt"));
    EXPECT_FALSE(fs::exists(folder / "old folder"));
    // Moved entries are expected in the Trash files folder under home inside the process's
    // temporary root, keeping their names.
    const fs::path trash = processRoot().path() / "home" / ".local" / "share" / "Trash" / "files";
    EXPECT_TRUE(fs::exists(trash / "old.txt"));
    EXPECT_TRUE(fs::exists(trash / "old folder" / "inside"));

    EXPECT_FALSE(moveToRecycleBin(folder / "missing"));
}

TEST(Shell, MessageBoxWithoutADisplayGoesToStandardError)
{
    testing::internal::CaptureStderr();
    // With no display, the title and the message each go to standard error on a line of their own,
    // and é is written as its UTF-8 bytes C3 A9.
    showMessageBox(L"Fatal error", L"Something \u00E9 happened", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal error\nSomething \xC3\xA9 happened\n");
}

TEST(Shell, NoFolderCanBeChosenYet)
{
    // An empty path means no folder was chosen.
    EXPECT_TRUE(browseForFolder(L"Select folder", makeScratchFolder("browse"), nullptr).empty());
}

} // namespace
