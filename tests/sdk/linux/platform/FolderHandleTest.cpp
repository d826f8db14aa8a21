#include "common/platform/FolderHandle.h"
#include "common/system/AccessRule.h"

#include "common/system/FileOperations.h"
#include "common/system/PathLayout.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr const char* linkRefused = "A link stands where a folder was expected";
// Debian's "nobody" and "users".
constexpr uid_t nobody = 65534;
constexpr gid_t users = 100;

struct HolderCase {
    const char* label;
    unsigned mode;
    // Owner and group of the folder holding the link, and the link's owner; -1 keeps this process's.
    int owner;
    int group;
    int linkOwner;
    bool followed;
};

void PrintTo(const HolderCase& holderCase, std::ostream* out)
{
    *out << holderCase.label;
}

class LinkHolderTest : public testing::TestWithParam<HolderCase> { };

// Only root and this process's user can have put a link into a folder that
// nobody else may write: such a link leads where they meant. In a sticky
// folder nobody can replace a link of another: there the link's owner counts.
TEST_P(LinkHolderTest, FollowsALinkOnlyWhereNoOtherUserCouldHavePutIt)
{
    const HolderCase& holderCase = GetParam();
    if ((holderCase.owner >= 0 || holderCase.group >= 0 || holderCase.linkOwner >= 0) && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder or the link away";
    const fs::path base = makeScratchFolder("link-holder");
    fs::create_directories(base / "real" / "sub");
    const fs::path holder = base / "holder";
    fs::create_directory(holder);
    fs::create_directory_symlink(base / "real", holder / "link");
    ASSERT_EQ(::lchown((holder / "link").c_str(), holderCase.linkOwner, -1), 0);
    ASSERT_EQ(::chown(holder.c_str(), holderCase.owner, holderCase.group), 0);
    ASSERT_EQ(::chmod(holder.c_str(), holderCase.mode), 0);

    boost::system::error_code error;
    const FolderHandle folder = FolderHandle::open(holder / "link" / "sub", false, error);
    EXPECT_EQ(folder.isOpen(), holderCase.followed);
    EXPECT_EQ(error.message(), holderCase.followed ? "Success" : linkRefused);
}

constexpr int other = static_cast<int>(nobody);

INSTANTIATE_TEST_SUITE_P(Holders, LinkHolderTest,
    testing::Values(HolderCase { "private", 0755, -1, -1, -1, true },
        HolderCase { "everyoneMayWrite", 0777, -1, -1, -1, false },
        // Root's group may hold other accounts.
        HolderCase { "groupOfRootMayWrite", 0775, -1, 0, -1, false },
        HolderCase { "groupOfUsersMayWrite", 0775, -1, static_cast<int>(users), -1, false },
        HolderCase { "anotherUsersOwn", 0755, other, -1, -1, false },
        HolderCase { "stickyWithOurLink", 01777, -1, -1, -1, true },
        HolderCase { "stickyWithAnotherUsersLink", 01777, -1, -1, other, false },
        // That owner may put any link into the folder, whatever the kernel would follow.
        HolderCase { "stickyWithAnotherUsersOwnLink", 01777, other, -1, other, false }),
    [](const testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.label); });

class FolderHandleTest : public testing::Test {
protected:
    void SetUp() override
    {
        base = makeScratchFolder("folder-handle");
        fs::create_directories(base / "real" / "sub");
    }

    FolderHandle open(const fs::path& path, bool create = false) { return FolderHandle::open(path, create, error); }

    fs::path base;
    boost::system::error_code error;
};

TEST_F(FolderHandleTest, FollowsTheTargetsOfLinksInAPrivateFolderAsTheSystemDoes)
{
    fs::create_directory_symlink("../real", base / "real" / "up");
    fs::create_directory_symlink(base / "real" / "up", base / "absolute");
    writeFile(base / "real" / "sub" / "marker", "here");

    const FolderHandle folder = open(base / "absolute" / "up" / "sub");
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(folder.path(), base / "absolute" / "up" / "sub");
    // Work below the handle lands in the folder the links led to.
    EXPECT_TRUE(folder.folder("made", true, error).isOpen());
    EXPECT_TRUE(fs::is_directory(base / "real" / "sub" / "made"));
}

TEST_F(FolderHandleTest, ALoopOfLinksEndsTheWalk)
{
    fs::create_directory_symlink(base / "second", base / "first");
    fs::create_directory_symlink(base / "first", base / "second");
    EXPECT_FALSE(open(base / "first" / "sub").isOpen());
    EXPECT_EQ(error, boost::system::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(error.message(), "Too many levels of symbolic links");
}

TEST_F(FolderHandleTest, MakesMissingFoldersOnlyWhenAsked)
{
    EXPECT_FALSE(open(base / "new" / "deeper").isOpen());
    EXPECT_EQ(error, boost::system::errc::no_such_file_or_directory);
    EXPECT_TRUE(open(base / "new" / "deeper", true).isOpen());
    EXPECT_TRUE(fs::is_directory(base / "new" / "deeper"));
    EXPECT_TRUE(open(base / "new" / "deeper", true).isOpen()) << "what exists counts as made";
}

TEST_F(FolderHandleTest, AFileOnTheWayIsNoFolder)
{
    writeFile(base / "file", "x");
    EXPECT_FALSE(open(base / "file" / "sub", true).isOpen());
    EXPECT_EQ(error, boost::system::errc::not_a_directory);
}

// Below a handle the folder's own user is no guarantee: nothing there follows a link.
TEST_F(FolderHandleTest, BelowAHandleEveryLinkIsRefused)
{
    fs::create_directory_symlink(base / "real", base / "link");
    const FolderHandle folder = open(base);
    ASSERT_FALSE(error);
    EXPECT_FALSE(folder.folder("link", true, error).isOpen());
    EXPECT_EQ(error.message(), linkRefused);

    fs::create_symlink(base / "real" / "target", base / "fileLink");
    std::FILE* file = folder.createFile("fileLink", false, error);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(error, boost::system::errc::file_exists);
    EXPECT_FALSE(fs::exists(base / "real" / "target"));
}

TEST_F(FolderHandleTest, ANewFileIsTheOwnersAloneUntilTheRuleIsApplied)
{
    const FolderHandle folder = open(base);
    for (const bool executable : { false, true }) {
        const std::string name = executable ? "program" : "data";
        std::FILE* file = folder.createFile(name, executable, error);
        ASSERT_NE(file, nullptr) << error.message();
        std::fclose(file);
        EXPECT_EQ(fs::status(base / name).permissions(), executable ? fs::owner_all : fs::owner_read | fs::owner_write);
        folder.grantUsersFullAccess(name, base / name, error);
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(fs::status(base / name).permissions(), fs::perms(executable ? 0755 : 0644));
    }
}

struct MadeFolderCase {
    const char* name;
    const char* below;
    unsigned mode;
    bool sharedDefaultAcl;
};

void PrintTo(const MadeFolderCase& made, std::ostream* out)
{
    *out << made.name;
}

// Folders made in the data folder, whose default entries would open every
// new folder to all: each gets the rule of its place on being made, before
// anything can be put in it, not only at the next relax.
class MadeFolder : public testing::TestWithParam<MadeFolderCase> {
protected:
    static void SetUpTestSuite()
    {
        fs::create_directories(data());
        relaxPermissions(data());
        for (const char* deepest : { "dependencies/runtime/lib", "Tess.resources/Contents", "cache/files/releases",
                 "presets/user", "presets/core/Factory Presets" }) {
            boost::system::error_code error;
            FolderHandle::open(data() / deepest, true, error);
            EXPECT_FALSE(error) << deepest << ": " << error.message();
        }
    }

    static fs::path data() { return PathLayout::get().dataFolder; }
};

TEST_P(MadeFolder, GetsTheRuleOfItsPlace)
{
    const fs::path folder = data() / GetParam().below;
    struct stat status { };
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0) << folder;
    EXPECT_EQ(status.st_mode & 07777, GetParam().mode) << std::oct << (status.st_mode & 07777);
    acl_t acl = acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT);
    ASSERT_NE(acl, nullptr);
    EXPECT_EQ(acl_entries(acl) > 0, GetParam().sharedDefaultAcl);
    acl_free(acl);
}

INSTANTIATE_TEST_SUITE_P(Table, MadeFolder,
    testing::Values(MadeFolderCase { "dependencies", "dependencies", 01777, true },
        MadeFolderCase { "dependency", "dependencies/runtime", 0755, false },
        MadeFolderCase { "dependencySubFolder", "dependencies/runtime/lib", 0755, false },
        MadeFolderCase { "engineFolder", "Tess.resources", 0755, false },
        MadeFolderCase { "engineSubFolder", "Tess.resources/Contents", 0755, false },
        MadeFolderCase { "cache", "cache", 01777, true },
        MadeFolderCase { "cacheSubFolder", "cache/files/releases", 01777, true },
        MadeFolderCase { "userPresets", "presets/user", 01777, true },
        MadeFolderCase { "factoryPresets", "presets/core/Factory Presets", 0755, false }),
    [](const auto& info) { return info.param.name; });

// The data folder is never open to all without the folders that all users
// write in: another account could take their names first.
TEST(MadeDataFolder, ComesWithTheFoldersAllUsersWriteIn)
{
    const fs::path data = PathLayout::get().dataFolder;
    fs::remove_all(data);

    boost::system::error_code error;
    FolderHandle::open(data, true, error);
    ASSERT_FALSE(error) << error.message();

    for (const std::string& shared : sharedFoldersOfTheDataFolder()) {
        struct stat status { };
        ASSERT_EQ(::lstat((data / shared).c_str(), &status), 0) << shared;
        EXPECT_EQ(status.st_mode & 07777, 01777u) << shared << std::oct << ": " << (status.st_mode & 07777);
    }
}

// The rule follows the path as the caller spells it: a shared folder of the
// data folder that is a link to elsewhere still gets shared folders made in it.
TEST(MadeFolderBehindALink, GetsTheRuleOfThePathAsSpelled)
{
    const fs::path data = PathLayout::get().dataFolder;
    fs::create_directories(data);
    relaxPermissions(data);
    const fs::path elsewhere = makeScratchFolder("presets-elsewhere");
    fs::remove_all(data / "presets");
    fs::create_directory_symlink(elsewhere, data / "presets");

    boost::system::error_code error;
    FolderHandle::open(data / "presets" / "user", true, error);
    EXPECT_FALSE(error) << error.message();
    struct stat status { };
    ASSERT_EQ(::lstat((elsewhere / "user").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 01777u) << std::oct << (status.st_mode & 07777);
    fs::remove(data / "presets");
}

} // namespace
