// The user's own download folder may lie elsewhere, through a link at
// "vostrelind" or at "downloads" that only the user or root could have put
// there, to a folder of the user's that nobody else may write. Whatever else
// stands at those names is refused as a link always was, and nothing is made
// where it leads. The other account is "nobody"; the rows need root.

#include "common/platform/RuntimeFolders.h"

#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Owner given to entries that must belong to an account other than the one running the test.
constexpr uid_t nobody = 65534;

// What plant puts at the case's name; each link kind other than OwnLinkToOwnFolder breaks one
// condition for following it, and File puts no link at all.
enum class Plant {
    // Ours, to a folder of ours that only we may write.
    OwnLinkToOwnFolder,
    // The link belongs to the other account, while its target is still ours with mode 0700.
    OtherAccountsLink,
    LinkToOtherAccountsFolder,
    LinkToFolderOthersMayWrite,
    // Ours, in a folder that others may write and rename in.
    LinkInFolderOthersMayWrite,
    File,
};

struct LinkedFolderCase {
    const char* label;
    // The name below the cache folder where the plant stands.
    const char* name;
    Plant plant;
    // Whether both lookups must resolve to the downloads path; only the two OwnLinkToOwnFolder
    // rows set it.
    bool followed;
};

// Lets gtest print a case by its label instead of its raw bytes.
void PrintTo(const LinkedFolderCase& c, std::ostream* out)
{
    *out << c.label;
}

class OwnDownloadFolderTest : public testing::TestWithParam<LinkedFolderCase> {
protected:
    // Points the cache variable at the scratch cache folder, so the code under test looks there;
    // TearDown puts the earlier value back.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give entries to another account";
        const char* cache = std::getenv("XDG_CACHE_HOME");
        earlierCache = cache ? std::optional<std::string>(cache) : std::nullopt;
        ::setenv("XDG_CACHE_HOME", cacheFolder.c_str(), 1);
    }

    void TearDown() override
    {
        if (earlierCache)
            ::setenv("XDG_CACHE_HOME", earlierCache->c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
    }

    // Creates the folder with any missing parents, then gives it to owner with exactly this mode.
    static void makeFolder(const fs::path& folder, uid_t owner, mode_t mode)
    {
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0) << folder;
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
    }

    void plant(const LinkedFolderCase& c)
    {
        const fs::path at = cacheFolder / c.name;
        // For "vostrelind/downloads" this makes a real vostrelind folder to hold the link; for
        // "vostrelind" it only makes sure the cache folder exists, and the link stands at
        // vostrelind itself.
        fs::create_directories(at.parent_path());
        // The cache folder's mode is set on every row, and it is 0777 only for
        // LinkInFolderOthersMayWrite, so no other row is refused because of a parent that others
        // may write.
        ASSERT_EQ(::chmod(cacheFolder.c_str(), c.plant == Plant::LinkInFolderOthersMayWrite ? 0777 : 0700), 0);
        if (c.plant == Plant::File) {
            writeFile(at, "a file");
            return;
        }
        const uid_t targetOwner = c.plant == Plant::LinkToOtherAccountsFolder ? nobody : ::geteuid();
        makeFolder(elsewhere, targetOwner, c.plant == Plant::LinkToFolderOthersMayWrite ? 0777 : 0700);
        fs::create_directory_symlink(elsewhere, at);
        const uid_t linkOwner = c.plant == Plant::OtherAccountsLink ? nobody : ::geteuid();
        // lchown changes the link itself, not the folder it leads to.
        ASSERT_EQ(::lchown(at.c_str(), linkOwner, linkOwner), 0);
    }

    const fs::path cacheFolder = makeScratchFolder("cache");
    // Not yet made here; only plants other than File create it, so for the File row the emptiness
    // check at the end is skipped.
    const fs::path elsewhere = makeScratchFolder("elsewhere") / "kept";
    // The path both calls must return when a link is followed: the path that goes through the
    // link, not the link's resolved target.
    const fs::path downloads = cacheFolder / "vostrelind/downloads";

private:
    std::optional<std::string> earlierCache;
};

TEST_P(OwnDownloadFolderTest, FollowsOnlyTheUsersOwnLinkToTheUsersOwnFolder)
{
    const LinkedFolderCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(plant(c));

    // Both the call that makes the folder and the one that only looks for it must agree: followed
    // by both, or refused by both.
    const Result<fs::path> made = privateDownloadFolder();
    const std::optional<fs::path> existing = existingPrivateDownloadFolder();

    if (c.followed) {
        ASSERT_TRUE(made.ok()) << made.error().toString();
        EXPECT_EQ(made.value(), downloads);
        EXPECT_EQ(existing, std::optional<fs::path>(downloads));
        // With the link at "vostrelind", the downloads folder is made inside elsewhere; with the
        // link at "vostrelind/downloads", elsewhere is the downloads folder itself.
        const fs::path real = c.name == std::string("vostrelind") ? elsewhere / "downloads" : elsewhere;
        EXPECT_TRUE(fs::equivalent(downloads, real)) << downloads << " does not lead to " << real;
        return;
    }
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().getMessage(), L"Cannot open folder");
    // Whatever the plant is, the error text must carry the not-a-directory reason.
    EXPECT_NE(made.error().toString().find(L"Not a directory"), std::wstring::npos) << made.error().toString();
    EXPECT_EQ(existing, std::nullopt);
    // Nothing may be created through a refused link; elsewhere exists only when plant made it.
    if (fs::is_directory(elsewhere)) {
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "something was made where the link leads";
    }
}

// Each row's label becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Table, OwnDownloadFolderTest,
    testing::Values(LinkedFolderCase { "ownProgramFolderLink", "vostrelind", Plant::OwnLinkToOwnFolder, true },
        LinkedFolderCase { "ownDownloadsLink", "vostrelind/downloads", Plant::OwnLinkToOwnFolder, true },
        LinkedFolderCase { "otherAccountsProgramFolderLink", "vostrelind", Plant::OtherAccountsLink, false },
        LinkedFolderCase { "otherAccountsDownloadsLink", "vostrelind/downloads", Plant::OtherAccountsLink, false },
        LinkedFolderCase {
            "programFolderLinkToOtherAccountsFolder", "vostrelind", Plant::LinkToOtherAccountsFolder, false },
        LinkedFolderCase {
            "downloadsLinkToOtherAccountsFolder", "vostrelind/downloads", Plant::LinkToOtherAccountsFolder, false },
        LinkedFolderCase {
            "programFolderLinkToFolderOthersMayWrite", "vostrelind", Plant::LinkToFolderOthersMayWrite, false },
        LinkedFolderCase {
            "downloadsLinkToFolderOthersMayWrite", "vostrelind/downloads", Plant::LinkToFolderOthersMayWrite, false },
        LinkedFolderCase {
            "programFolderLinkInFolderOthersMayWrite", "vostrelind", Plant::LinkInFolderOthersMayWrite, false },
        LinkedFolderCase { "downloadsFile", "vostrelind/downloads", Plant::File, false }),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
