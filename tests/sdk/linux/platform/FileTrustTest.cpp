/*
 * Parameterised tests of three checks: openTrustedFile, which returns a descriptor or -1 with a
 * reason; firstUntrustedEntryInTree, which walks the tree below a path and returns the first entry
 * that fails; and mayPutInPlace, which answers for the current account. Each case says how to
 * plant an entry in a scratch folder (kind, mode, owner) and what result to expect. gtest prints
 * each case and names each instance by its label. Cases that give entries to another account
 * through chown skip unless the effective uid is 0.
 */
#include "common/platform/FileTrust.h"

#include "installer/support/AsNobody.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Debian's "nobody".
constexpr uid_t nobody = 65534;

// OtherAccountsFile and FileOfTheAskingAccount are planted alike, owned by nobody, and differ only
// in the account the case checks for.
enum class Planted {
    OwnFile,
    OtherAccountsFile,
    FileOfTheAskingAccount,
    Link,
    Fifo,
    Folder,
    Missing,
    BehindSharedLink
};

// A mode of 0 leaves the entry as created; a null whyNot means the open must succeed, otherwise it
// is the exact reason expected.
struct TrustCase {
    const char* label;
    Planted planted;
    unsigned mode;
    // The account the file is checked for; -1 for this process's own.
    int askingAccount;
    const wchar_t* whyNot;
};

// Lets gtest print a failing case by its label rather than as raw bytes.
void PrintTo(const TrustCase& trustCase, std::ostream* out)
{
    *out << trustCase.label;
}

class FileTrustTest : public testing::TestWithParam<TrustCase> { };

// What is opened is what was checked: the descriptor's own file, never one
// that a link, a FIFO or another account's writing put at the name.
TEST_P(FileTrustTest, OpensOnlyAFileThatNoOtherAccountCouldHaveWritten)
{
    const TrustCase& trustCase = GetParam();
    // Only the chown to nobody needs root; every other case runs as any user.
    const bool needsRoot
        = trustCase.planted == Planted::OtherAccountsFile || trustCase.planted == Planted::FileOfTheAskingAccount;
    if (needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file away";
    const fs::path folder = makeScratchFolder("trust");
    const fs::path outside = makeScratchFolder("trust-outside");
    // The outside file is owned by this process at 0644, so a link to it fails only because it is
    // a link.
    writeFile(outside / "file", "outside");
    ASSERT_EQ(::chmod((outside / "file").c_str(), 0644), 0);
    fs::path path = folder / "file";
    switch (trustCase.planted) {
    case Planted::OwnFile:
        writeFile(path, "content");
        break;
    case Planted::OtherAccountsFile:
    case Planted::FileOfTheAskingAccount:
        writeFile(path, "content");
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
        break;
    case Planted::Link:
        fs::create_symlink(outside / "file", path);
        break;
    case Planted::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        break;
    case Planted::Folder:
        fs::create_directory(path);
        break;
    case Planted::Missing:
        break;
    case Planted::BehindSharedLink:
        // A shared folder, where any account may have swapped a folder for a link.
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        fs::create_directory_symlink(outside, folder / "cache");
        // The path now passes through a link in a folder every account may write, so the refusal
        // comes from opening the folder, not the file.
        path = folder / "cache" / "file";
        break;
    }
    // Mode 0 skips chmod, which would follow the link or fail on a missing path.
    if (trustCase.mode != 0) {
        ASSERT_EQ(::chmod(path.c_str(), trustCase.mode), 0);
    }

    // -1 maps to currentAccount(); theAskingAccounts passes nobody's uid, so a file owned by
    // nobody counts as that account's own.
    const unsigned account = trustCase.askingAccount < 0 ? currentAccount() : unsigned(trustCase.askingAccount);
    std::wstring whyNot;
    const int descriptor = openTrustedFile(path, account, whyNot);
    if (!trustCase.whyNot) {
        ASSERT_GE(descriptor, 0) << std::string(whyNot.begin(), whyNot.end());
        char buffer[16] = {};
        // 7 is the length of "content"; the zeroed 16-byte buffer would show any extra bytes and
        // keeps the string terminated.
        EXPECT_EQ(::read(descriptor, buffer, sizeof buffer), 7);
        EXPECT_EQ(std::string(buffer), "content");
        ::close(descriptor);
    } else {
        EXPECT_EQ(descriptor, -1);
        EXPECT_EQ(whyNot, trustCase.whyNot);
    }
}

// Group write (0664) fails with the same reason as write for others (0646). The FIFO at 0666 fails
// as not regular, so its kind is reported rather than its write bits. Link, FIFO and folder share
// one reason.
INSTANTIATE_TEST_SUITE_P(Files, FileTrustTest,
    testing::Values(TrustCase { "own", Planted::OwnFile, 0644, -1, nullptr },
        TrustCase { "ownExecutable", Planted::OwnFile, 0755, -1, nullptr },
        TrustCase { "groupMayWrite", Planted::OwnFile, 0664, -1, L"it is writable by other users" },
        TrustCase { "othersMayWrite", Planted::OwnFile, 0646, -1, L"it is writable by other users" },
        TrustCase { "anotherAccounts", Planted::OtherAccountsFile, 0644, -1, L"it is owned by another user" },
        TrustCase { "theAskingAccounts", Planted::FileOfTheAskingAccount, 0644, int(nobody), nullptr },
        TrustCase { "link", Planted::Link, 0, -1, L"it is not a regular file" },
        TrustCase { "fifo", Planted::Fifo, 0666, -1, L"it is not a regular file" },
        TrustCase { "folder", Planted::Folder, 0755, -1, L"it is not a regular file" },
        TrustCase { "missing", Planted::Missing, 0, -1, L"it cannot be read" },
        TrustCase { "behindALinkInASharedFolder", Planted::BehindSharedLink, 0, -1,
            L"its folder cannot be opened: A link stands where a folder was expected" }),
    [](const testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.label); });

// How deep the nested rows go: far below anything a package holds, yet
// shallow enough for the tests' own path-based set-up.
constexpr int nestedLevels = 300;

// Appends nestedLevels components "d" to top; with 300 levels the path below dep grows by 600
// characters.
fs::path nestedFolder(const fs::path& top)
{
    fs::path folder = top;
    for (int level = 0; level < nestedLevels; ++level)
        folder /= "d";
    return folder;
}

// untrusted is compared with the returned path made relative to base; needsRoot marks plants that
// chown to nobody.
struct TreeCase {
    const char* label;
    // Changes the clean tree "<base>/dep" (lib/runtime.so 0644, folders 0755).
    void (*plant)(const fs::path& dependency);
    bool needsRoot;
    // The entry that fails, relative to the base; none where the tree is trusted.
    std::optional<std::string> untrusted;
    const wchar_t* whyNot;
};

void PrintTo(const TreeCase& treeCase, std::ostream* out)
{
    *out << treeCase.label;
}

class TreeTrustTest : public testing::TestWithParam<TreeCase> { };

// Installed code that another account could change anywhere inside is not
// what was installed, however deep the change lies.
TEST_P(TreeTrustTest, EveryEntryBelowThePathIsChecked)
{
    const TreeCase& treeCase = GetParam();
    if (treeCase.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give an entry away";
    const fs::path base = makeScratchFolder("tree-trust");
    const fs::path dependency = base / "dep";
    writeFile(dependency / "lib" / "runtime.so", "code");
    // Pins base, dep and lib at 0755 and the library at 0644, so a case fails only through what
    // its plant changes, not through the scratch folder's modes.
    for (const fs::path& folder : { base, dependency, dependency / "lib" })
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dependency / "lib" / "runtime.so").c_str(), 0644), 0);
    treeCase.plant(dependency);

    std::wstring whyNot;
    // The walk goes below dependency, yet the onTheWay case expects "." when base itself is
    // writable by all, so folders leading to the tree are checked too.
    const std::optional<fs::path> untrusted = firstUntrustedEntryInTree(base, dependency, whyNot);
    if (!treeCase.untrusted) {
        // untrusted is dereferenced only in the failure message, which gtest evaluates only when
        // the expectation fails, that is when it holds a value.
        EXPECT_FALSE(untrusted) << untrusted->string() << ": " << std::string(whyNot.begin(), whyNot.end());
        return;
    }
    ASSERT_TRUE(untrusted);
    // lexically_relative keeps the expected paths independent of where the scratch folder lies.
    EXPECT_EQ(untrusted->lexically_relative(base).string(), *treeCase.untrusted);
    EXPECT_EQ(whyNot, treeCase.whyNot);
}

// A sticky bit does not excuse write for others inside the tree: 01777 on lib or on dep fails.
// Links inside pass without being followed, so the 0777 folder one leads to is never checked. A
// plain 0644 file standing at dep passes, while a missing dep fails as unreadable.
INSTANTIATE_TEST_SUITE_P(Trees, TreeTrustTest,
    testing::Values(TreeCase { "clean", [](const fs::path&) {}, false, std::nullopt, nullptr },
        TreeCase { "fileOfAnotherAccount",
            [](const fs::path& dependency) {
                // A second file in lib, then given to nobody.
                writeFile(dependency / "lib/other.so", "other");
                ASSERT_EQ(::chown((dependency / "lib/other.so").c_str(), nobody, nobody), 0);
            },
            true, "dep/lib/other.so", L"it is owned by another user" },
        TreeCase { "folderOfAnotherAccount",
            [](const fs::path& dependency) {
                fs::create_directory(dependency / "lib/plugins");
                // 0755 on the new folder, so only its owner, not its mode, makes it fail.
                ASSERT_EQ(::chmod((dependency / "lib/plugins").c_str(), 0755), 0);
                ASSERT_EQ(::chown((dependency / "lib/plugins").c_str(), nobody, nobody), 0);
            },
            true, "dep/lib/plugins", L"it is owned by another user" },
        TreeCase { "fileWritableByOthers",
            [](const fs::path& dependency) { ASSERT_EQ(::chmod((dependency / "lib/runtime.so").c_str(), 0646), 0); },
            false, "dep/lib/runtime.so", L"it is writable by other users" },
        TreeCase { "fileWritableByTheGroup",
            [](const fs::path& dependency) { ASSERT_EQ(::chmod((dependency / "lib/runtime.so").c_str(), 0664), 0); },
            false, "dep/lib/runtime.so", L"it is writable by other users" },
        TreeCase { "nestedFolderWritableByOthers",
            [](const fs::path& dependency) { ASSERT_EQ(::chmod((dependency / "lib").c_str(), 0777), 0); }, false,
            "dep/lib", L"it is writable by other users" },
        TreeCase { "nestedStickyFolderWritableByOthers",
            [](const fs::path& dependency) { ASSERT_EQ(::chmod((dependency / "lib").c_str(), 01777), 0); }, false,
            "dep/lib", L"it is writable by other users" },
        TreeCase { "stickyTopWritableByOthers",
            [](const fs::path& dependency) { ASSERT_EQ(::chmod(dependency.c_str(), 01777), 0); }, false, "dep",
            L"it is writable by other users" },
        TreeCase { "fifo",
            [](const fs::path& dependency) { ASSERT_EQ(::mkfifo((dependency / "lib/pipe").c_str(), 0644), 0); }, false,
            "dep/lib/pipe", L"it is neither a file nor a folder" },
        TreeCase { "linkInside",
            [](const fs::path& dependency) { fs::create_symlink("runtime.so", dependency / "lib/runtime.so.1"); },
            false, std::nullopt, nullptr },
        // Not followed: what it leads to is not part of the tree.
        TreeCase { "linkToAFolderOpenToAll",
            [](const fs::path& dependency) {
                // open is a sibling of dep under base, outside the walked tree, and it and its
                // file are writable by all.
                const fs::path open = dependency.parent_path() / "open";
                writeFile(open / "any.so", "anyone's");
                ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
                ASSERT_EQ(::chmod((open / "any.so").c_str(), 0666), 0);
                fs::create_directory_symlink(open, dependency / "lib/open");
            },
            false, std::nullopt, nullptr },
        TreeCase { "deepCleanTree",
            [](const fs::path& dependency) { writeFile(nestedFolder(dependency) / "deep.so", "deep"); }, false,
            std::nullopt, nullptr },
        TreeCase { "deepFileWritableByOthers",
            [](const fs::path& dependency) {
                // The expected path is built by the same helper from "dep", so it matches the
                // returned path made relative to base.
                const fs::path deep = nestedFolder(dependency) / "deep.so";
                writeFile(deep, "deep");
                ASSERT_EQ(::chmod(deep.c_str(), 0666), 0);
            },
            false, (nestedFolder("dep") / "deep.so").string(), L"it is writable by other users" },
        TreeCase { "onTheWay",
            [](const fs::path& dependency) { ASSERT_EQ(::chmod(dependency.parent_path().c_str(), 0777), 0); }, false,
            ".", L"it is writable by other users" },
        TreeCase { "fileInPlaceOfTheFolder",
            [](const fs::path& dependency) {
                // remove_all followed by a write leaves a regular file where the tree's top folder
                // stood.
                fs::remove_all(dependency);
                writeFile(dependency, "code");
                ASSERT_EQ(::chmod(dependency.c_str(), 0644), 0);
            },
            false, std::nullopt, nullptr },
        TreeCase { "missing", [](const fs::path& dependency) { fs::remove_all(dependency); }, false, "dep",
            L"it cannot be read" }),
    [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.label); });

// Whether an install may put an entry in place with the user's own rights,
// or will have to ask for root's: the folder it would write in, the nearest
// one that exists where those on the way are missing, and in a sticky folder
// the owner of what stands at the name.
struct PutInPlaceCase {
    const char* label;
    uid_t folderOwner;
    // 01777 makes the folder sticky and writable by all; there entryOwner decides for an entry
    // that already exists.
    unsigned folderMode;
    // Below the folder; missing folders on the way lead to it.
    const char* target;
    // Who owns a file planted at the target, if anyone.
    std::optional<uid_t> entryOwner;
    bool mayPut;
};

void PrintTo(const PutInPlaceCase& c, std::ostream* out)
{
    *out << c.label;
}

class PutInPlaceTest : public testing::TestWithParam<PutInPlaceCase> { };

TEST_P(PutInPlaceTest, TellsWhetherTheAccountsOwnRightsDo)
{
    // The test chowns entries and then acts as nobody, both of which need root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another account";
    const PutInPlaceCase& c = GetParam();
    const fs::path folder = makeScratchFolder("put-in-place") / "folder";
    fs::create_directories(folder);
    const fs::path target = folder / c.target;
    // The entry is planted before the folder is given away and its mode set, while this process
    // can still write there.
    if (c.entryOwner) {
        writeFile(target, "installed");
        ASSERT_EQ(::chown(target.c_str(), *c.entryOwner, *c.entryOwner), 0);
    }
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    // Each folder from the scratch folder up to the process root becomes 0755 and the root itself
    // 0711, so nobody can reach the target and only the folder's own owner and mode decide the
    // answer.
    for (fs::path above = folder.parent_path(); above != processRoot().path(); above = above.parent_path())
        ASSERT_EQ(::chmod(above.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(processRoot().path().c_str(), 0711), 0);

    // mayPutInPlace runs while asNobody exists, and mayPut in each case is the answer expected for
    // nobody.
    const AsAccount asNobody(nobody);
    EXPECT_EQ(mayPutInPlace(target), c.mayPut);
}

// Missing folders lead to the nearest existing one: below root's 0755 folder the answer is no,
// below the sticky shared folder it is yes. In a sticky folder an existing entry decides by its
// owner, so nobody's entry may be replaced and root's may not. In nobody's own folder even root's
// entry may be replaced.
INSTANTIATE_TEST_SUITE_P(Targets, PutInPlaceTest,
    testing::Values(PutInPlaceCase { "freeNameInOwnFolder", nobody, 0755, "Comp.vst3", std::nullopt, true },
        PutInPlaceCase { "freeNameInRootsFolder", 0, 0755, "Comp.vst3", std::nullopt, false },
        PutInPlaceCase { "missingFoldersBelowRootsFolder", 0, 0755, "vst3/Vostrelind/Comp.vst3", std::nullopt, false },
        PutInPlaceCase {
            "missingFoldersBelowSharedFolder", 0, 01777, "presets/comp/Factory Presets", std::nullopt, true },
        PutInPlaceCase { "ownEntryInSharedFolder", 0, 01777, "Bank1.bank", nobody, true },
        PutInPlaceCase { "rootsEntryInSharedFolder", 0, 01777, "Bank1.bank", 0, false },
        PutInPlaceCase { "rootsEntryInOwnFolder", nobody, 0755, "Comp.vst3", 0, true }),
    [](const testing::TestParamInfo<PutInPlaceCase>& info) { return std::string(info.param.label); });

} // namespace
