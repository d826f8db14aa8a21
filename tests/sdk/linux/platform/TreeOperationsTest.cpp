#include "common/platform/TreeOperations.h"

#include "installer/support/AsNobody.h"
#include "linux/platform/FolderWalkSeam.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr const char* untrustedLink = "A link that another user could have placed is neither moved nor copied";
// Debian's "nobody".
constexpr uid_t nobody = 65534;
// The account a merge that root does works for.
constexpr uid_t mergingAccount = 65533;

unsigned modeOf(const fs::path& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

void writeFileWithMode(const fs::path& path, unsigned mode)
{
    writeFile(path, path.filename().string());
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

void makeFolderWithMode(const fs::path& path, unsigned mode)
{
    fs::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

enum class Transfer { Copy, Merge, Move };

void transfer(Transfer kind, const fs::path& source, const fs::path& target, boost::system::error_code& error)
{
    if (kind == Transfer::Move)
        moveTree(source, target, error);
    else if (kind == Transfer::Merge)
        mergeTree(source, target, ::geteuid(), {}, error);
    else
        copyRecursive(source, target, error, false);
}

// A folder on a file system other than the temporary root's, removed with all it holds.
class OtherFileSystemFolder {
public:
    OtherFileSystemFolder()
    {
        char name[] = "/dev/shm/vld-tree-XXXXXX";
        if (::mkdtemp(name))
            folder = name;
    }
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;
    ~OtherFileSystemFolder()
    {
        boost::system::error_code ignored;
        if (!folder.empty())
            fs::remove_all(folder, ignored);
    }

    // Empty when there is no such file system.
    const fs::path& path() const { return folder; }

private:
    fs::path folder;
};

bool onOneFileSystem(const fs::path& first, const fs::path& second)
{
    struct stat firstStatus { };
    struct stat secondStatus { };
    return ::stat(first.c_str(), &firstStatus) == 0 && ::stat(second.c_str(), &secondStatus) == 0
        && firstStatus.st_dev == secondStatus.st_dev;
}

struct CopiedModeCase {
    const char* label;
    Transfer transfer;
};

void PrintTo(const CopiedModeCase& copied, std::ostream* out)
{
    *out << copied.label;
}

// The bits are asked for with no mask of the process in the way, as the
// elevated client may have none.
class CopiedModeTest : public testing::TestWithParam<CopiedModeCase> {
protected:
    void SetUp() override { previousMask = ::umask(0); }
    void TearDown() override { ::umask(previousMask); }

    mode_t previousMask = 0;
};

// Someone else's setuid program or writable file copied by root would run
// with root's rights or could be changed by anyone.
TEST_P(CopiedModeTest, ACopyLendsNoRightsAndIsWritableByItsOwnerAlone)
{
    const CopiedModeCase& copied = GetParam();
    const fs::path base = makeScratchFolder("copied-mode");
    // A move onto another file system copies; a rename would keep the modes.
    const OtherFileSystemFolder otherFileSystem;
    fs::path from = base;
    if (copied.transfer == Transfer::Move) {
        if (otherFileSystem.path().empty() || onOneFileSystem(otherFileSystem.path(), base))
            GTEST_SKIP() << "needs /dev/shm on a file system of its own";
        from = otherFileSystem.path();
    }
    const fs::path source = from / "bundle";
    makeFolderWithMode(source, 0777);
    makeFolderWithMode(source / "sub", 03777);
    writeFileWithMode(source / "program", 04755);
    writeFileWithMode(source / "sub" / "shared", 06666);

    const fs::path target = base / "installed" / "bundle";
    fs::create_directories(target.parent_path());

    boost::system::error_code error;
    transfer(copied.transfer, source, target, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(modeOf(target), 0755u);
    EXPECT_EQ(modeOf(target / "sub"), 0755u);
    EXPECT_EQ(modeOf(target / "program"), 0755u);
    EXPECT_EQ(modeOf(target / "sub" / "shared"), 0644u);
    EXPECT_EQ(readFile(target / "program"), "program");
}

INSTANTIATE_TEST_SUITE_P(Transfers, CopiedModeTest,
    testing::Values(CopiedModeCase { "copy", Transfer::Copy }, CopiedModeCase { "merge", Transfer::Merge },
        CopiedModeCase { "moveAcrossFileSystems", Transfer::Move }),
    [](const testing::TestParamInfo<CopiedModeCase>& info) { return std::string(info.param.label); });

struct LinkCase {
    const char* label;
    Transfer transfer;
    // The folder holding the link: "shared" (everyone may write it) or "own".
    const char* holder;
    // Below the holder: the link itself or a folder that holds it as "link".
    const char* source;
    bool refused;
};

void PrintTo(const LinkCase& link, std::ostream* out)
{
    *out << link.label;
}

class LinkTransferTest : public testing::TestWithParam<LinkCase> { };

// A copied or moved link becomes root's, in root's folder: the walk would
// follow it there. One that another user put in a shared folder, pointing at
// a folder of root's, must never get there.
TEST_P(LinkTransferTest, MovesOrCopiesOnlyALinkThatNobodyElseCouldHavePut)
{
    const LinkCase& link = GetParam();
    const fs::path base = makeScratchFolder("link-transfer");
    makeFolderWithMode(base / "rootOnly", 0700);
    makeFolderWithMode(base / "shared" / "tree", 0777);
    makeFolderWithMode(base / "shared", 0777);
    makeFolderWithMode(base / "own" / "tree", 0755);
    makeFolderWithMode(base / "installed", 0755);
    for (const char* holder : { "shared", "shared/tree", "own", "own/tree" }) {
        const fs::path planted = base / holder / "link";
        fs::create_directory_symlink(base / "rootOnly", planted);
        // Anyone may have put a link into a shared folder; when root, it is put there as "nobody".
        if (::geteuid() == 0 && std::string(holder).rfind("shared", 0) == 0) {
            ASSERT_EQ(::lchown(planted.c_str(), nobody, nobody), 0);
        }
    }
    const fs::path source = base / link.holder / link.source;
    const fs::path target = base / "installed" / "Plenarch.vst3";
    const bool linkOnTop = std::string(link.source) == "link";
    const fs::path arrived = linkOnTop ? target : target / "link";

    boost::system::error_code error;
    transfer(link.transfer, source, target, error);
    if (link.refused) {
        EXPECT_EQ(error.message(), untrustedLink);
        EXPECT_FALSE(fs::exists(fs::symlink_status(arrived)));
        EXPECT_TRUE(fs::is_symlink(linkOnTop ? source : source / "link")) << "the link stays where it was";
    } else {
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(fs::read_symlink(arrived), base / "rootOnly");
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, LinkTransferTest,
    testing::Values(LinkCase { "copySharedLink", Transfer::Copy, "shared", "link", true },
        LinkCase { "copySharedTreeWithLink", Transfer::Copy, "shared", "tree", true },
        LinkCase { "mergeSharedTreeWithLink", Transfer::Merge, "shared", "tree", true },
        LinkCase { "moveSharedLink", Transfer::Move, "shared", "link", true },
        LinkCase { "copyOwnLink", Transfer::Copy, "own", "link", false },
        LinkCase { "moveOwnLink", Transfer::Move, "own", "link", false }),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.label); });

// Another user swaps a link in for the source after it was looked at, just
// before the rename: the link that the rename takes must not stay in root's folder.
TEST(MoveTree, PutsBackALinkSwappedInForTheSourceMeanwhile)
{
    const fs::path base = makeScratchFolder("swapped-source");
    makeFolderWithMode(base / "rootOnly", 0700);
    makeFolderWithMode(base / "installed", 0755);
    const fs::path source = base / "shared" / "Plenarch.vst3";
    writeFile(source, "package");
    makeFolderWithMode(base / "shared", 0777);
    bool swapped = false;
    setFolderOpenHook([&](const fs::path& opened) {
        if (opened != base / "installed" || swapped)
            return;
        swapped = true;
        fs::remove(source);
        fs::create_directory_symlink(base / "rootOnly", source);
        if (::geteuid() == 0) {
            EXPECT_EQ(::lchown(source.c_str(), nobody, nobody), 0);
        }
    });

    boost::system::error_code error;
    moveTree(source, base / "installed" / "Plenarch.vst3", error);
    setFolderOpenHook({});
    EXPECT_TRUE(swapped);
    EXPECT_EQ(error.message(), untrustedLink);
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / "installed" / "Plenarch.vst3")));
    EXPECT_EQ(fs::read_symlink(source), base / "rootOnly") << "the link is back where it was";
}

uid_t ownerIdOf(const fs::path& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_uid;
}

// The other account moves its folder away and puts a link of its own in its
// place, after root looked at the name and before root opens it: root looks
// again, and the name ends root's without root touching what the link leads to.
TEST(GiveBackToRoot, LooksAgainWhereALinkTookTheFoldersPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act for another account";
    const fs::path base = makeScratchFolder("given-back");
    const fs::path shared = base / "comp";
    makeFolderWithMode(shared, 0777);
    makeFolderWithMode(base / "elsewhere", 0777);
    for (const fs::path& own : { shared, base / "elsewhere" })
        ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
    bool swapped = false;
    setFolderOpenHook([&](const fs::path& opened) {
        if (opened != shared || swapped)
            return;
        swapped = true;
        fs::rename(shared, base / "moved");
        fs::create_directory_symlink(base / "elsewhere", shared);
        EXPECT_EQ(::lchown(shared.c_str(), nobody, nobody), 0);
    });

    boost::system::error_code error;
    giveBackToRoot(shared, error);
    setFolderOpenHook({});
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(shared)));
    EXPECT_EQ(ownerIdOf(shared), 0u);
    for (const char* own : { "moved", "elsewhere" }) {
        EXPECT_EQ(ownerIdOf(base / own), nobody) << own;
        EXPECT_EQ(modeOf(base / own), 0777u) << own;
    }
}

// Root merges a user's earlier folder into a shared one for that user.
class MergeTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to merge for another account";
        previousMask = ::umask(022);
    }
    void TearDown() override
    {
        if (::geteuid() == 0)
            ::umask(previousMask);
    }

    const fs::path base = makeScratchFolder("merge-tree");
    const fs::path source = base / "earlier";
    const fs::path target = base / "shared";
    mode_t previousMask = 0;
};

// Root's 0600 copy of the user's private file is one the user cannot read,
// and root's folder one the user cannot add to.
TEST_F(MergeTreeTest, WhatRootAddsIsTheAccountsWithTheSourcesMode)
{
    makeFolderWithMode(source / "bank", 0750);
    writeFileWithMode(source / "bank" / "private.preset", 0600);
    writeFileWithMode(source / "open.preset", 0644);
    writeFileWithMode(source / "kept.preset", 0600);
    for (const char* own : { "", "bank", "bank/private.preset", "open.preset", "kept.preset" })
        ASSERT_EQ(::lchown((source / own).c_str(), mergingAccount, mergingAccount), 0) << own;
    // Root copies only a link that nobody else could have put where it is.
    makeFolderWithMode(source / "links", 0755);
    fs::create_symlink("../open.preset", source / "links" / "link");
    makeFolderWithMode(target, 0755);
    writeFileWithMode(target / "kept.preset", 0644);

    boost::system::error_code error;
    mergeTree(source, target, mergingAccount, {}, error);
    ASSERT_FALSE(error) << error.message();
    for (const char* added : { "bank", "bank/private.preset", "open.preset", "links", "links/link" })
        EXPECT_EQ(ownerIdOf(target / added), mergingAccount) << added;
    EXPECT_EQ(modeOf(target / "bank"), 0750u);
    EXPECT_EQ(modeOf(target / "bank" / "private.preset"), 0600u);
    EXPECT_EQ(readFile(target / "bank" / "private.preset"), "private.preset");
    EXPECT_EQ(fs::read_symlink(target / "links" / "link"), "../open.preset");
    EXPECT_EQ(ownerIdOf(target), 0u) << "what was there stays as it was";
    EXPECT_EQ(ownerIdOf(target / "kept.preset"), 0u);
    EXPECT_EQ(modeOf(target / "kept.preset"), 0644u);
}

// Another account could read or move what goes into its folder; installed
// code comes from packages alone.
TEST_F(MergeTreeTest, EntersNoFolderOfAnotherAccountNorWhatTheCallerLeavesOut)
{
    for (const char* name : { "held/mine.preset", "installed/lib/extra.so", "free/mine.preset" })
        writeFile(source / name, name);
    makeFolderWithMode(target / "held", 0777);
    ASSERT_EQ(::chown((target / "held").c_str(), nobody, nobody), 0);
    makeFolderWithMode(target / "installed" / "lib", 0755);

    const LogCapture log;
    boost::system::error_code error;
    mergeTree(
        source, target, mergingAccount, [&](const fs::path& entry) { return entry == target / "installed"; }, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_TRUE(fs::is_empty(target / "held"));
    EXPECT_TRUE(fs::is_empty(target / "installed" / "lib"));
    EXPECT_EQ(readFile(target / "free" / "mine.preset"), "free/mine.preset");
    for (const char* name : { "held/mine.preset", "installed/lib/extra.so" })
        EXPECT_EQ(readFile(source / name), name) << "left where it was";
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings().front().find(L" 2 entries"), std::wstring::npos) << log.warnings().front();
}

// Where the kernel lets users link to others' files, the account could put
// a second name of root's private file into its own folder.
TEST_F(MergeTreeTest, HandsOverNoCopyOfAFileTheAccountCouldNotRead)
{
    writeFileWithMode(source / "secret", 0600);
    writeFileWithMode(source / "public", 0644);
    makeFolderWithMode(target, 0755);

    boost::system::error_code error;
    mergeTree(source, target, mergingAccount, {}, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_FALSE(fs::exists(target / "secret"));
    EXPECT_EQ(readFile(target / "public"), "public");
}

struct RefusedEntryCase {
    const char* label;
    // Made by root in the account's source folder and in the target, which all may write in.
    std::function<void(const fs::path& source, const fs::path& target)> plant;
    // Below source and target: what stays in the source and gets no copy.
    const char* refused;
};

void PrintTo(const RefusedEntryCase& refused, std::ostream* out)
{
    *out << refused.label;
}

class MergeRefusedEntryTest : public MergeTreeTest, public testing::WithParamInterface<RefusedEntryCase> { };

// The merge runs with the account's own rights: root's leftovers, another
// user's private folder and root's folders in the target are not the
// account's to read or add to. They stay, and do not fail the rest.
TEST_P(MergeRefusedEntryTest, StaysInTheSourceAndTheRestIsMerged)
{
    const RefusedEntryCase& c = GetParam();
    makeFolderWithMode(source, 0755);
    makeFolderWithMode(target, 01777);
    writeFileWithMode(source / "free.preset", 0644);
    for (const char* own : { "", "free.preset" })
        ASSERT_EQ(::lchown((source / own).c_str(), mergingAccount, mergingAccount), 0) << own;
    c.plant(source, target);
    // The account finds its way down to the folders.
    ASSERT_EQ(::chmod(processRoot().path().c_str(), 0711), 0);

    const LogCapture log;
    boost::system::error_code error;
    {
        const AsAccount asTheAccount(mergingAccount);
        mergeTree(source, target, mergingAccount, {}, error);
    }
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(readFile(target / "free.preset"), "free.preset");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / c.refused)));
    EXPECT_TRUE(fs::exists(fs::symlink_status(source / c.refused)));
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings().front().find(L" 1 entries"), std::wstring::npos) << log.warnings().front();
}

INSTANTIATE_TEST_SUITE_P(Entries, MergeRefusedEntryTest,
    testing::Values(
        RefusedEntryCase { "rootsPrivateFile",
            [](const fs::path& source, const fs::path&) { writeFileWithMode(source / "left.dat", 0600); }, "left.dat" },
        RefusedEntryCase { "rootsClosedFolder",
            [](const fs::path& source, const fs::path&) {
                writeFile(source / "closed" / "left.dat", "left");
                makeFolderWithMode(source / "closed", 0700);
            },
            "closed" },
        RefusedEntryCase { "anotherAccountsPrivateFolder",
            [](const fs::path& source, const fs::path&) {
                writeFileWithMode(source / "theirs" / "diary.txt", 0644);
                makeFolderWithMode(source / "theirs", 0700);
                for (const char* theirs : { "theirs", "theirs/diary.txt" })
                    ASSERT_EQ(::lchown((source / theirs).c_str(), nobody, nobody), 0) << theirs;
            },
            "theirs" },
        RefusedEntryCase { "rootsFolderInTheTarget",
            [](const fs::path& source, const fs::path& target) {
                writeFileWithMode(source / "factory" / "mine.preset", 0644);
                for (const char* own : { "factory", "factory/mine.preset" })
                    ASSERT_EQ(::lchown((source / own).c_str(), mergingAccount, mergingAccount), 0) << own;
                makeFolderWithMode(target / "factory", 0755);
            },
            "factory/mine.preset" }),
    [](const testing::TestParamInfo<RefusedEntryCase>& info) { return std::string(info.param.label); });

// Where the kernel lets users link to others' files, a second name in a
// shared folder would have relax open up another user's file.
TEST(RelaxPermissionsRecursive, LeavesAFileWithOtherNamesAsItIs)
{
    const fs::path base = makeScratchFolder("other-names");
    writeFileWithMode(base / "private" / "secret", 0600);
    fs::create_directories(base / "tree");
    fs::create_hard_link(base / "private" / "secret", base / "tree" / "second");
    writeFileWithMode(base / "tree" / "single", 0600);

    const LogCapture log;
    boost::system::error_code error;
    relaxPermissionsRecursive(base / "tree", error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(modeOf(base / "private" / "secret"), 0600u);
    EXPECT_EQ(modeOf(base / "tree" / "single"), 0644u) << "the rest is relaxed";
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings().front().find((base / "tree" / "second").wstring()), std::wstring::npos)
        << log.warnings().front();
}

} // namespace
