/*
 * Checks that reading and appending accept a regular file and nothing else that may be planted at
 * its name. The PlantedFile fixture fills a fresh scratch folder with a regular file, a FIFO, a
 * symbolic link to that file and a subfolder, and each test uses these names, plus one that does
 * not exist. The read test pairs each refused name with the errno the failed read must leave. The
 * append test checks that refused opens leave the linked file's content alone, and that truncating
 * then appending rewrites it.
 */
#include "common/platform/RegularFile.h"
#include "common/platform/AppendFile.h"

#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <sys/stat.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// What another user can leave under a name that the program reads or appends to.
class PlantedFile : public testing::Test {
protected:
    // The folder member is already set here, because member initializers run before the
    // constructor body.
    PlantedFile()
    {
        writeFile(folder / "regular", "content");
        ::mkfifo((folder / "fifo").c_str(), 0666);
        fs::create_symlink(folder / "regular", folder / "link");
        fs::create_directory(folder / "folder");
    }

    const fs::path folder = makeScratchFolder("planted");
};

TEST_F(PlantedFile, OnlyARegularFileIsRead)
{
    EXPECT_EQ(readRegularFile(folder / "regular"), std::optional<std::string>("content"));
    // The link fails with ELOOP, as an open that will not follow a final link does; FIFO and
    // folder fail with EINVAL; a missing name fails with ENOENT.
    const std::pair<const char*, int> refused[]
        = { { "fifo", EINVAL }, { "folder", EINVAL }, { "link", ELOOP }, { "missing", ENOENT } };
    for (const auto& [name, code] : refused) {
        // Cleared first, so an errno left by an earlier call cannot satisfy the check below.
        errno = 0;
        EXPECT_FALSE(readRegularFile(folder / name)) << name;
        EXPECT_EQ(errno, code) << name;
        EXPECT_FALSE(isReadableRegularFile(folder / name)) << name;
    }
}

TEST_F(PlantedFile, OnlyARegularFileIsAppendedTo)
{
    AppendFile log;
    EXPECT_FALSE(log.open(folder / "fifo", AppendFile::Start::Append));
    EXPECT_FALSE(log.open(folder / "link", AppendFile::Start::Truncate));
    // The refused truncating open through the link must not have emptied the regular file it
    // points at.
    EXPECT_EQ(readFile(folder / "regular"), "content");
    ASSERT_TRUE(log.open(folder / "regular", AppendFile::Start::Truncate));
    EXPECT_TRUE(log.append("line\n"));
    EXPECT_EQ(readFile(folder / "regular"), "line\n");
}

} // namespace
