/*
 * Tests for writeFileAtomically and copyFileAtomically. Each test works in a scratch folder and
 * checks the target's content, its permission bits and how many entries the folder holds, so a
 * leftover temporary file would raise the count. The two failure tests fork a child that caps its
 * file size at 4 bytes and ignores SIGXFSZ, so the write in the child returns an error instead of
 * killing it. The parent reads the child's exit code, then checks that the old content and the
 * entry count are unchanged.
 */
#include "common/platform/AtomicFile.h"

#include "common/platform/RegularFile.h"
#include "common/system/PathLayout.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

std::size_t filesIn(const fs::path& folder)
{
    // Counts the folder's entries, which excludes . and .. ; an empty folder gives 0.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, ReplacesTheContentAndLeavesNothingBeside)
{
    const fs::path folder = test::makeScratchFolder("atomic");
    const fs::path target = folder / "settings.conf";
    ASSERT_TRUE(writeFileAtomically(target, "first").ok());
    ASSERT_TRUE(writeFileAtomically(target, "second").ok());
    EXPECT_EQ(readFile(target), "second");
    // One entry means the second write left no temporary file next to the target.
    EXPECT_EQ(filesIn(folder), 1u);
}

TEST(AtomicFile, SharedStateFileInTheDataFolderIsWritableByAll)
{
    const fs::path data = PathLayout::get().dataFolder;
    fs::create_directories(data);
    ASSERT_TRUE(writeFileAtomically(data / "session", "{}").ok());
    struct stat status { };
    ASSERT_EQ(::stat((data / "session").c_str(), &status), 0);
    // Only the permission bits are compared: 0666 means every account may read and write this
    // file.
    EXPECT_EQ(status.st_mode & 0777, 0666u);
}

TEST(AtomicFile, MissingFolderIsAnError)
{
    const auto result = writeFileAtomically(test::makeScratchFolder("atomic") / "no" / "file", "x");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().getMessage(), L"Could not create file.");
}

TEST(AtomicFile, FullDiskKeepsTheOldContent)
{
    const fs::path folder = test::makeScratchFolder("atomic-full");
    const fs::path target = folder / "index.json";
    ASSERT_TRUE(writeFileAtomically(target, "old content").ok());
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 4 bytes: a 1000-byte write goes past them, and with SIGXFSZ
        // ignored the write call fails with an error instead.
        rlimit limit { 4, 4 };
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves the child without running the parent's atexit handlers or flushing its
        // stdio buffers; 3 marks a reported failure, 0 an unwanted success.
        _exit(writeFileAtomically(target, std::string(1000, 'n')).ok() ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(readFile(target), "old content");
    EXPECT_EQ(filesIn(folder), 1u);
}

TEST(AtomicFileCopy, ReplacesTheTargetAsAProgramAndLeavesNothingBeside)
{
    const fs::path folder = test::makeScratchFolder("atomic-copy");
    const fs::path source = folder / "new";
    const fs::path target = folder / "program";
    ASSERT_TRUE(writeFileAtomically(source, std::string(200'000, 'p')).ok());
    ASSERT_TRUE(writeFileAtomically(target, "old").ok());

    ASSERT_TRUE(copyFileAtomically(source, target, 0755).ok());

    EXPECT_EQ(readFile(target), std::string(200'000, 'p'));
    struct stat status { };
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    // Two entries, source and target: the copy left no temporary file and did not move the source
    // away.
    EXPECT_EQ(filesIn(folder), 2u);
}

// What is copied is the file that was opened, from its start, even after it
// was read and another file was renamed over its path.
TEST(AtomicFileCopy, CopiesTheHeldFileFromItsStart)
{
    const fs::path folder = test::makeScratchFolder("atomic-copy-held");
    const fs::path source = folder / "download";
    writeFile(source, "checked");
    // The handle keeps the file it opened; renaming another file over the path below changes only
    // what the name leads to.
    const FileHandle held(openRegularFile(source));
    ASSERT_TRUE(held.isOpen());
    const std::unique_ptr<std::istream> content = held.read();
    // After this read the stream stands at the end of the held file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*content), {}), "checked");
    writeFile(folder / "planted", "planted");
    fs::rename(folder / "planted", source);

    ASSERT_TRUE(copyFileAtomically(held, folder / "program", 0755).ok());

    EXPECT_EQ(readFile(folder / "program"), "checked");
    // A fresh read after the copy still yields the whole original content.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*held.read()), {}), "checked");
}

// Whatever goes wrong, the previous file stays whole and no temporary file is left.
TEST(AtomicFileCopy, FailureKeepsTheOldFile)
{
    const fs::path folder = test::makeScratchFolder("atomic-copy-fail");
    const fs::path target = folder / "program";
    ASSERT_TRUE(writeFileAtomically(target, "old").ok());
    // 1000 bytes, well past the 4-byte limit the child sets below.
    ASSERT_TRUE(writeFileAtomically(folder / "large", std::string(1000, 'n')).ok());

    const auto missing = copyFileAtomically(folder / "missing", target, 0755);
    ASSERT_FALSE(missing.ok());
    // A missing source fails at opening, before any temporary file is made.
    EXPECT_EQ(missing.error().getMessage(), L"Could not open file.");

    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 4, 4 };
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(copyFileAtomically(folder / "large", target, 0755).ok() ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);

    EXPECT_EQ(readFile(target), "old");
    // Two entries, target and large: the failed copy left nothing beside them.
    EXPECT_EQ(filesIn(folder), 2u);
}

} // namespace
