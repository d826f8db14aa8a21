// Another account takes a shared folder's name again right after the create
// gave it back, before the create opens it: the create gives the name back
// again instead of failing on what it meets there, and changes nothing of
// what the other account's link leads to.

#include "common/channel/ExecuteCommand.h"
#include "common/platform/FileTrust.h"
#include "common/system/PathLayout.h"

#include "installer/support/AsNobody.h"
#include "linux/platform/FolderWalkSeam.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

const std::wstring linkRefused = L"A link stands where a folder was expected";

enum class Planted { Link, File, Folder };

struct RetakenCase {
    const char* label;
    Planted planted;
    // Whether the other account takes the name at every open, not just once.
    bool everyOpen;
    CommandResult result;
    std::wstring message;
};

void PrintTo(const RetakenCase& retaken, std::ostream* out)
{
    *out << retaken.label;
}

struct stat statusOf(const fs::path& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

class RetakenSharedFolderTest : public testing::TestWithParam<RetakenCase> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act for another account";
        const fs::path presets = fs::path(PathLayout::get().dataFolder) / "presets";
        fs::create_directories(presets);
        ASSERT_EQ(::chmod(presets.c_str(), 01777), 0);
        shared = presets / GetParam().label;
        ownByNobody(shared, 0777);
        outside = makeScratchFolder("retaken-outside");
        writeFile(outside / "own.preset", "nobody's preset");
        ownByNobody(outside, 0777);
    }

    void TearDown() override
    {
        setFolderOpenHook({});
        fs::remove_all(shared);
        for (int moved = 0; moved < taken; ++moved)
            fs::remove_all(movedAway(moved));
    }

    void ownByNobody(const fs::path& path, unsigned mode)
    {
        if (!fs::exists(fs::symlink_status(path)))
            fs::create_directory(path);
        ASSERT_EQ(::lchown(path.c_str(), nobodyUserId, nobodyUserId), 0);
        if (!fs::is_symlink(path)) {
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        }
    }

    fs::path movedAway(int moved) const { return shared.string() + ".given-" + std::to_string(moved); }

    // Whenever the create is about to open the name while root's folder
    // stands there, the other account puts its own entry in its place.
    void takeTheNameWhenOpened()
    {
        setFolderOpenHook([this](const fs::path& opened) {
            struct stat status { };
            if (opened != shared || ::lstat(shared.c_str(), &status) != 0 || status.st_uid != 0
                || (taken > 0 && !GetParam().everyOpen))
                return;
            fs::rename(shared, movedAway(taken++));
            if (GetParam().planted == Planted::Link)
                fs::create_directory_symlink(outside, shared);
            else if (GetParam().planted == Planted::File)
                writeFile(shared, "nobody's file");
            ownByNobody(shared, 0777);
        });
    }

    fs::path shared;
    fs::path outside;
    int taken = 0;
};

TEST_P(RetakenSharedFolderTest, GivesTheNameBackAgainABoundedNumberOfTimes)
{
    const RetakenCase& retaken = GetParam();
    takeTheNameWhenOpened();
    std::wstring message;

    EXPECT_EQ(executeCommand({ L"create", shared.wstring() }, message, currentAccount()), retaken.result);
    EXPECT_GT(taken, 0);
    if (retaken.message.empty()) {
        EXPECT_EQ(message, L"");
    } else {
        EXPECT_EQ(message, L"Could not create directory '" + shared.wstring() + L"': " + retaken.message);
    }
    if (retaken.result == CommandResult::Ok) {
        const struct stat status = statusOf(shared);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_uid, 0u);
        EXPECT_EQ(status.st_mode & 07777, 01777u) << std::oct << status.st_mode;
    }
    // What root made under fresh names beside it, on the way, is gone.
    for (fs::directory_iterator entry(shared.parent_path()), end; entry != end; ++entry) {
        EXPECT_NE(entry->path().filename().string().rfind("." + shared.filename().string(), 0), 0u) << entry->path();
    }
    EXPECT_EQ(statusOf(outside).st_uid, nobodyUserId);
    EXPECT_EQ(statusOf(outside).st_mode & 07777, 0777u);
    EXPECT_EQ(readFile(outside / "own.preset"), "nobody's preset");
}

INSTANTIATE_TEST_SUITE_P(Entries, RetakenSharedFolderTest,
    testing::Values(RetakenCase { "link", Planted::Link, false, CommandResult::Ok, L"" },
        RetakenCase { "file", Planted::File, false, CommandResult::Ok, L"" },
        // Opened, it would be the other account's still, whatever its mode.
        RetakenCase { "folder", Planted::Folder, false, CommandResult::Ok, L"" },
        // Taken at every open, the create ends after a few give-backs.
        RetakenCase { "linkAtEveryOpen", Planted::Link, true, CommandResult::Failed, linkRefused }),
    [](const testing::TestParamInfo<RetakenCase>& info) { return std::string(info.param.label); });

} // namespace
