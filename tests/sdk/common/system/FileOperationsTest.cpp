/*
 * Tests the file helpers: path depth and relative-path arithmetic, recursive copy, the access rule
 * chosen for each path under the data folder, and the recursive relax of modes and default ACLs.
 * Table suites pass their rows as gtest parameters, and each row's name becomes the generated
 * test's name. RelaxedTree builds one tree for all its rows in SetUpTestSuite and relaxes it once,
 * so each row only reads back a mode and a default ACL. The SharedByAnotherUser tests fork a child
 * that drops to the nobody user, to show that a relax by a second user needs no ownership of what
 * already holds.
 */
#include "common/system/FileOperations.h"

#include "common/platform/FileAccess.h"
#include "common/platform/FolderHandle.h"
#include "common/platform/TreeOperations.h"
#include "common/system/AccessRule.h"
#include "common/system/PathLayout.h"
#include "support/DefaultAcl.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using namespace vld;
using vld::test::defaultAclOf;
using vld::test::setSharedDefaultAcl;

namespace {

// One row of the pathDepth table, where depth is the count expected for path.
struct DepthCase {
    const char* name;
    const char* path;
    int depth;
};

class PathDepth : public testing::TestWithParam<DepthCase> { };

TEST_P(PathDepth, CountsParents)
{
    EXPECT_EQ(pathDepth(GetParam().path), GetParam().depth) << GetParam().path;
}

// "/usr/lib/" is expected to give 3 where "/usr/lib" gives 2, so a trailing separator adds a
// level; "" and "/" both give 0, and relative "a/b" gives 1.
INSTANTIATE_TEST_SUITE_P(Table, PathDepth,
    testing::Values(DepthCase { "empty", "", 0 }, DepthCase { "root", "/", 0 }, DepthCase { "topFolder", "/usr", 1 },
        DepthCase { "secondLevel", "/usr/lib", 2 }, DepthCase { "dataFolder", "/var/lib/Vostrelind", 3 },
        DepthCase { "trailingSeparator", "/usr/lib/", 3 }, DepthCase { "relative", "a/b", 1 }),
    [](const auto& info) { return info.param.name; });

// With insideOnly set, a path outside base must give an empty result; expected is compared as a
// path, so "" stands for that empty result.
struct RelativeCase {
    const char* name;
    const char* path;
    const char* base;
    bool insideOnly;
    const char* expected;
};

class RelativePath : public testing::TestWithParam<RelativeCase> { };

TEST_P(RelativePath, ComputesTheLexicalDifference)
{
    EXPECT_EQ(relativePath(GetParam().path, GetParam().base, GetParam().insideOnly), fs::path(GetParam().expected));
}

// The same pair gives "" with insideOnly and "../b" without it; madeNormal shows that "." and ".."
// in path and a trailing separator on base are resolved lexically, and equal paths give ".".
INSTANTIATE_TEST_SUITE_P(Table, RelativePath,
    testing::Values(RelativeCase { "siblingInsideOnly", "/a/b", "/a/c", true, "" },
        RelativeCase { "sibling", "/a/b", "/a/c", false, "../b" },
        RelativeCase { "inside", "/a/c/d", "/a/c", true, "d" },
        RelativeCase { "madeNormal", "/a/c/./x/../d", "/a/c/", true, "d" },
        RelativeCase { "same", "/a/c", "/a/c", true, "." }),
    [](const auto& info) { return info.param.name; });

// The plain copy must fail on target/kept.txt, which already exists; the second call reuses error
// and must clear it, keep the target's own text and still add sub/new.txt, so skipping applies per
// file rather than to the whole folder.
TEST(CopyRecursive, ExistingTargetFileFailsUnlessSkipped)
{
    const fs::path folder = test::makeScratchFolder("copy");
    fs::create_directories(folder / "source/sub");
    fs::ofstream(folder / "source/sub/new.txt") << "new";
    fs::ofstream(folder / "source/kept.txt") << "source";
    fs::create_directories(folder / "target");
    fs::ofstream(folder / "target/kept.txt") << "target";

    boost::system::error_code error;
    copyRecursive(folder / "source", folder / "target", error, false);
    EXPECT_TRUE(error);

    copyRecursive(folder / "source", folder / "target", error, true);
    EXPECT_FALSE(error) << error.message();
    std::string text;
    fs::ifstream(folder / "target/kept.txt") >> text;
    EXPECT_EQ(text, "target");
    EXPECT_TRUE(fs::exists(folder / "target/sub/new.txt"));
}

// A link in the source may point anywhere: it is copied as the link it is,
// never as what it points to. Files arrive whole, with their modes.
TEST(CopyRecursive, CopiesLinksAsLinksAndFilesWholeWithTheirModes)
{
    const fs::path folder = test::makeScratchFolder("copy-links");
    // A size above 600 KiB that is not a multiple of 1024, so a truncated or block-rounded copy
    // would not equal large.
    const std::string large(600 * 1024 + 7, 'x');
    test::writeFile(folder / "source" / "large.bin", large);
    // A mode other than the usual default (0640), so the mode seen on the target can only have
    // come from the source.
    fs::permissions(folder / "source" / "large.bin", fs::owner_read | fs::owner_write | fs::group_read);
    test::writeFile(folder / "outside" / "secret.txt", "secret");
    // One absolute link to a folder outside the source and one relative link to a file inside it;
    // each must arrive holding the same link text.
    fs::create_directory_symlink(folder / "outside", folder / "source" / "away");
    fs::create_symlink("large.bin", folder / "source" / "alias");

    boost::system::error_code error;
    copyRecursive(folder / "source", folder / "target", error, false);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(test::readFile(folder / "target" / "large.bin"), large);
    EXPECT_EQ(
        fs::status(folder / "target" / "large.bin").permissions(), fs::owner_read | fs::owner_write | fs::group_read);
    // The copied link still names the outside folder, which shows secret.txt was not copied into
    // the target through it.
    EXPECT_EQ(fs::read_symlink(folder / "target" / "away"), folder / "outside");
    EXPECT_EQ(fs::read_symlink(folder / "target" / "alias"), "large.bin");
}

// below is taken relative to the data folder; the three flags are the AccessRule fields expected
// for that path.
struct RuleCase {
    const char* name;
    const char* below;
    bool isFolder;
    bool sharedWrite;
    bool inherit;
    bool ownerOnlyRemoval;
};

class AccessRules : public testing::TestWithParam<RuleCase> { };

TEST_P(AccessRules, FollowWhatTheFileIs)
{
    const fs::path data = "/var/lib/Vostrelind";
    // Nothing is created on disk for this suite; each row feeds accessRuleFor a path, the isFolder
    // flag and the data folder.
    const AccessRule rule = accessRuleFor(data / GetParam().below, GetParam().isFolder, data);
    EXPECT_EQ(rule.sharedWrite, GetParam().sharedWrite);
    EXPECT_EQ(rule.inheritToNewFiles, GetParam().inherit);
    EXPECT_EQ(rule.ownerOnlyRemoval, GetParam().ownerOnlyRemoval);
}

// Shared folders (all three flags set) are the data folder, dependencies, cache and all below it,
// banks, and presets with all below it except Factory Presets. Folders under dependencies or
// banks, the engine folder and unknown ones get nothing. Only the named state files directly in
// the data folder get sharedWrite; the same name deeper ("banks/session") gets nothing.
// "./dependencies/" matches like "dependencies", and neither a path outside nor a sibling sharing
// the prefix gets anything.
INSTANTIATE_TEST_SUITE_P(Table, AccessRules,
    testing::Values(RuleCase { "dataFolder", ".", true, true, true, true },
        RuleCase { "dependenciesFolder", "dependencies", true, true, true, true },
        RuleCase { "dependenciesFolderSpelledLoosely", "./dependencies/", true, true, true, true },
        RuleCase { "dependencyFolder", "dependencies/runtime", true, false, false, false },
        RuleCase { "dependencySubFolder", "dependencies/runtime/lib", true, false, false, false },
        RuleCase { "engineFolder", "Tess.core_64/Contents", true, false, false, false },
        RuleCase { "unknownFolder", "tmp", true, false, false, false },
        RuleCase { "cacheFolder", "cache", true, true, true, true },
        RuleCase { "cacheSubFolder", "cache/files/releases", true, true, true, true },
        RuleCase { "banksFolder", "banks", true, true, true, true },
        RuleCase { "bankFolder", "banks/Drums", true, false, false, false },
        RuleCase { "presetsFolder", "presets", true, true, true, true },
        RuleCase { "productPresetsFolder", "presets/x", true, true, true, true },
        RuleCase { "userPresetsFolder", "presets/user", true, true, true, true },
        RuleCase { "presetNamedLikeDependencies", "presets/dependencies", true, true, true, true },
        RuleCase { "factoryPresetsFolder", "presets/x/Factory Presets", true, false, false, false },
        RuleCase { "session", "session", false, true, false, false },
        RuleCase { "configuration", "vostreLind.conf", false, true, false, false },
        RuleCase { "settings", "presets.conf", false, true, false, false },
        RuleCase { "affiliate", "affiliate", false, true, false, false },
        RuleCase { "log", "vostreLind.log", false, true, false, false },
        RuleCase { "catalogueCopy", "index.json", false, true, false, false },
        RuleCase { "engine", "Tess.core_64", false, false, false, false },
        RuleCase { "updateDownload", "installer.update.part", false, false, false, false },
        RuleCase { "dependency", "dependencies/runtime/lib/runtime.so", false, false, false, false },
        RuleCase { "dependencyMarker", "dependencies/runtime.installed", false, false, false, false },
        RuleCase { "stateNameDeeper", "banks/session", false, false, false, false },
        RuleCase { "cacheFile", "cache/files/releases/a.zip", false, false, false, false },
        RuleCase { "cachedCatalogue", "cache/index.json", false, false, false, false },
        RuleCase { "installerCopy", "Vostrelind Installer.exe", false, false, false, false },
        RuleCase { "legacyInstallerCopy", "vostreLind Installer.exe", false, false, false, false },
        RuleCase { "update", "installer.update", false, false, false, false },
        RuleCase { "serverOverride", "server.txt", false, false, false, false },
        RuleCase { "extractedPreset", "presets/core/Factory Presets/a.preset", false, false, false, false },
        RuleCase { "outsideFolder", "../../../usr/local/lib/vst3", true, false, false, false },
        RuleCase { "siblingWithSamePrefix", "../VostrelindOther/session", false, false, false, false }),
    [](const auto& info) { return info.param.name; });

// Uses lstat, so a link yields its own mode rather than its target's; masking with 07777 keeps the
// permission, setuid, setgid and sticky bits and drops the file-type bits.
unsigned modeOf(const fs::path& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The mode is set with chmod after the file is written, so the process umask cannot narrow it the
// way it would at creation.
void writeFile(const fs::path& path, unsigned mode)
{
    fs::create_directories(path.parent_path());
    fs::ofstream(path) << "x";
    ::chmod(path.c_str(), mode);
}

// Default entries as the relax leaves a folder: none, the ones shared
// folders hand on now, or those an earlier version put on every folder.
enum class Defaults { None, Shared, Earlier };

// before is the mode set up front and after the mode expected once relaxed; defaults is the
// default ACL expected afterwards and is checked only for folders.
struct ModeCase {
    const char* name;
    const char* path;
    bool isFolder;
    unsigned before;
    unsigned after;
    Defaults defaults;
};

// All rows share one tree that SetUpTestSuite builds and relaxes once, so a single row cannot be
// rerun against a fresh tree; each test only inspects the result.
class RelaxedTree : public testing::TestWithParam<ModeCase> {
protected:
    // One tree inside the data folder and one outside it, relaxed each from
    // its top. Every folder starts with the default entries of an earlier
    // version, which opened what was created in it to all.
    static void SetUpTestSuite()
    {
        // Folders are chmodded after create_directories, so before holds whatever the umask is,
        // and each then gets the earlier shared default entries.
        for (const ModeCase& entry : cases()) {
            if (entry.isFolder) {
                fs::create_directories(top() / entry.path);
                ::chmod((top() / entry.path).c_str(), entry.before);
                setSharedDefaultAcl(top() / entry.path);
            } else {
                writeFile(top() / entry.path, entry.before);
            }
        }
        // Relaxing from the two tops covers the rules inside the data folder and those outside it
        // in one setup; an error is only reported, so the rows still run and show which modes
        // differ.
        for (const char* relaxed : { "var/lib/Vostrelind", "usr/local/lib/vst3" }) {
            boost::system::error_code error;
            relaxPermissionsRecursive(top() / relaxed, error);
            EXPECT_FALSE(error) << error.message();
        }
    }

public:
    // Every row's path is relative and is joined to this root.
    static fs::path top() { return test::processRoot().path(); }
    // What others could write stays as it is: closed, it would pass for
    // the owner's own with whatever others put in it.
    static std::vector<ModeCase> cases()
    {
        using enum Defaults;
        // Shared folders end at 01777 whatever they began as. Other folders that were closed
        // become 0755 and lose their default entries, while folders already open to all keep their
        // mode and the earlier entries. Files gain read for everyone (0600 to 0644, 0500 to 0755)
        // and lose setuid (04755 to 0755). Write that group or others already had is kept, and
        // only session is opened to 0666.
        return {
            { "dataFolder", "var/lib/Vostrelind", true, 0700, 01777, Shared },
            { "cacheFolder", "var/lib/Vostrelind/cache", true, 0755, 01777, Shared },
            { "cacheSubFolder", "var/lib/Vostrelind/cache/files", true, 0777, 01777, Shared },
            { "banksFolder", "var/lib/Vostrelind/banks", true, 0777, 01777, Shared },
            { "bankFolder", "var/lib/Vostrelind/banks/Drums", true, 0700, 0755, None },
            { "openBankFolder", "var/lib/Vostrelind/banks/Keys", true, 0777, 0777, Earlier },
            { "presetsFolder", "var/lib/Vostrelind/presets", true, 0777, 01777, Shared },
            { "productPresetsFolder", "var/lib/Vostrelind/presets/core", true, 0700, 01777, Shared },
            { "factoryPresetsFolder", "var/lib/Vostrelind/presets/core/Factory Presets", true, 0700, 0755, None },
            { "dependenciesFolder", "var/lib/Vostrelind/dependencies", true, 0777, 01777, Shared },
            { "dependencyFolder", "var/lib/Vostrelind/dependencies/runtime", true, 0777, 0777, Earlier },
            { "dependencySubFolder", "var/lib/Vostrelind/dependencies/runtime/lib", true, 01777, 01777, Earlier },
            { "closedDependencyFolder", "var/lib/Vostrelind/dependencies/other", true, 0700, 0755, None },
            { "dependencyFile", "var/lib/Vostrelind/dependencies/runtime/lib/a.so", false, 0777, 0777, None },
            { "engineFolder", "var/lib/Vostrelind/Tess.resources", true, 0777, 0777, Earlier },
            { "cacheFile", "var/lib/Vostrelind/cache/index.json", false, 0600, 0644, None },
            { "openCacheFile", "var/lib/Vostrelind/cache/a.zip", false, 0666, 0666, None },
            { "sessionFile", "var/lib/Vostrelind/session", false, 0644, 0666, None },
            { "serverOverride", "var/lib/Vostrelind/server.txt", false, 0666, 0666, None },
            { "engine", "var/lib/Vostrelind/Tess.core_64", false, 0666, 0666, None },
            { "update", "var/lib/Vostrelind/installer.update", false, 0777, 0777, None },
            { "groupWritableUpdate", "var/lib/Vostrelind/installer.update.meta", false, 0664, 0664, None },
            { "installerCopy", "var/lib/Vostrelind/Vostrelind Installer.exe", false, 0700, 0755, None },
            { "presetInDataFolder", "var/lib/Vostrelind/presets/core/Factory Presets/a", false, 0600, 0644, None },
            { "pluginFolder", "usr/local/lib/vst3", true, 0700, 0755, None },
            { "bundleFolder", "usr/local/lib/vst3/Example.vst3", true, 0777, 0777, Earlier },
            { "closedBundleFolder", "usr/local/lib/vst3/Other.vst3", true, 0700, 0755, None },
            { "readOnlyPlugin", "usr/local/lib/vst3/Other.vst3/a.so", false, 0500, 0755, None },
            { "readOnlyData", "usr/local/lib/vst3/Other.vst3/b.bin", false, 0400, 0644, None },
            { "writableByAll", "usr/local/lib/vst3/Other.vst3/c.bin", false, 0666, 0666, None },
            { "setUserId", "usr/local/lib/vst3/Other.vst3/d.so", false, 04755, 0755, None },
        };
    }
};

// defaults indexes expected in enum order None, Shared, Earlier, so the enum and this array must
// stay in step.
TEST_P(RelaxedTree, GetsTheModeAndAclOfItsPlace)
{
    const fs::path path = top() / GetParam().path;
    EXPECT_EQ(modeOf(path), GetParam().after) << std::oct << modeOf(path);
    if (GetParam().isFolder) {
        // None expects no default entries at all, Shared read and execute for group and other, and
        // Earlier full rights for all.
        const char* const expected[]
            = { "", "user::rwx\ngroup::r-x\nother::r-x\n", "user::rwx\ngroup::rwx\nother::rwx\n" };
        EXPECT_EQ(defaultAclOf(path), expected[static_cast<int>(GetParam().defaults)]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RelaxedTree, testing::ValuesIn(RelaxedTree::cases()), [](const auto& info) { return info.param.name; });

// What any program creates in a shared folder, with whatever mode it asks
// for, is the creator's alone to write: nobody else can fill it and move it
// where the program trusts the creator's files.
TEST(SharedFolder, WhatAnotherProgramCreatesInItIsNotWritableByOthers)
{
    const fs::path data = PathLayout::get().dataFolder;
    const char* const folders[] = { "", "cache", "cache/files", "banks", "presets", "presets/user", "dependencies" };
    for (const char* folder : folders) {
        boost::system::error_code error;
        // The shared folders must exist before the relax so it can give each of them its rule; the
        // ASSERT stops the test if any cannot be opened.
        FolderHandle::open(data / folder, true, error);
        ASSERT_FALSE(error) << folder << ": " << error.message();
    }
    boost::system::error_code error;
    relaxPermissionsRecursive(data, error);
    ASSERT_FALSE(error) << error.message();
    // A umask of 0 means the 0644 and 0755 seen below can only come from the folders' default
    // entries, not from the process mask; the old mask is restored at the end.
    const mode_t previousMask = ::umask(0);
    for (const char* folder : folders) {
        const fs::path file = data / folder / "saved.preset";
        // O_EXCL makes the file new, so its mode is set at creation from the 0666 that is asked
        // for.
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        EXPECT_GE(descriptor, 0) << file;
        ::close(descriptor);
        // The request was 0666 but the result is 0644: the inherited default removed write for
        // group and other.
        EXPECT_EQ(modeOf(file), 0644u) << std::oct << folder << ": " << modeOf(file);
        // The same holds for a folder: mkdir asks for 0777 and must get 0755.
        EXPECT_EQ(::mkdir((data / folder / "made").c_str(), 0777), 0) << folder;
        EXPECT_EQ(modeOf(data / folder / "made"), 0755u)
            << std::oct << folder << ": " << modeOf(data / folder / "made");
    }
    ::umask(previousMask);
}

// The tree holds only links: one to a file, one to a closed folder and one that dangles. The relax
// must succeed and leave both the links and what they point to unchanged.
TEST(RelaxPermissions, NeitherFollowsNorChangesLinks)
{
    const fs::path folder = test::makeScratchFolder("links");
    writeFile(folder / "outside/secret", 0600);
    fs::create_directories(folder / "outside/folder");
    ::chmod((folder / "outside/folder").c_str(), 0700);
    writeFile(folder / "outside/folder/inner", 0600);
    fs::create_directories(folder / "tree");
    fs::create_symlink(folder / "outside/secret", folder / "tree/fileLink");
    fs::create_symlink(folder / "outside/folder", folder / "tree/folderLink");
    fs::create_symlink(folder / "missing", folder / "tree/danglingLink");

    boost::system::error_code error;
    relaxPermissionsRecursive(folder / "tree", error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(modeOf(folder / "outside/secret"), 0600u);
    EXPECT_EQ(modeOf(folder / "outside/folder"), 0700u);
    EXPECT_EQ(modeOf(folder / "outside/folder/inner"), 0600u);
    EXPECT_TRUE(fs::is_symlink(folder / "tree/fileLink"));
    // The relax must not have created the dangling link's target.
    EXPECT_FALSE(fs::exists(folder / "missing"));

    // Relaxing the link path on its own must also leave the target at 0600.
    relaxPermissions(folder / "tree/fileLink");
    EXPECT_EQ(modeOf(folder / "outside/secret"), 0600u);
}

// A missing top is reported through error with ENOENT itself, not thrown.
TEST(RelaxPermissions, MissingPathIsAnError)
{
    const fs::path folder = test::makeScratchFolder("missing");
    boost::system::error_code error;
    relaxPermissionsRecursive(folder / "nothing", error);
    EXPECT_EQ(error.value(), ENOENT);
}

// The exit code of step, run in a child process that acts as "nobody", with
// the way down to the data folder open to it; 100 when it cannot become nobody.
int exitCodeAsNobody(const std::function<int()>& step)
{
    ::chmod(test::processRoot().path().c_str(), 0711);
    // The fork keeps the change of identity in the child, so the parent stays root for the rest of
    // the suite.
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups are dropped first, then the gid, then the uid: once the uid is nobody, the
        // process can no longer change its groups or gid.
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
            || ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(100);
        ::_exit(step());
    }
    // Returns -1 when the fork or the wait fails or the child did not exit normally, so a crash
    // cannot be mistaken for an exit code.
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A data folder that root made and shared, used by another user: what
// already holds needs no change and so no ownership; a change that is really
// needed still fails, as only the owner may make it; and a download in the
// cache cannot be changed in place.
TEST(SharedByAnotherUser, WhatAlreadyHoldsNeedsNoRights)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const fs::path data = PathLayout::get().dataFolder;
    fs::create_directories(data / "cache");
    // Both are 0600 before the relax, which brings them to their rule; affiliate is written after
    // the relax, so it still needs a real change.
    writeFile(data / "session", 0600);
    writeFile(data / "cache/index.json.meta", 0600);
    boost::system::error_code error;
    relaxPermissionsRecursive(data, error);
    ASSERT_FALSE(error) << error.message();
    writeFile(data / "affiliate", 0600);

    // The child packs one bit per step, the first step highest, so a nonzero result shows which
    // steps went wrong.
    const int failed = exitCodeAsNobody([&] {
        int failures = 0;
        // These four paths are already relaxed, so granting again must succeed without owning
        // them.
        const fs::path unchanged[] = { data, data / "cache", data / "session", data / "cache/index.json.meta" };
        for (const fs::path& path : unchanged) {
            grantUsersFullAccess(path, error);
            // Shift and add: with six steps the first one lands in bit 5 (value 32).
            failures = failures * 2 + (error ? 1 : 0);
        }
        // Changing the time of root's cache file must be refused to nobody with permission_denied.
        markModifiedNow(data / "cache/index.json.meta", error);
        failures = failures * 2 + (error == boost::system::errc::permission_denied ? 0 : 1);
        // affiliate, still at 0600, needs a change that only its owner may make, so the call must
        // fail with operation_not_permitted.
        grantUsersFullAccess(data / "affiliate", error);
        failures = failures * 2 + (error == boost::system::errc::operation_not_permitted ? 0 : 1);
        return failures;
    });
    EXPECT_EQ(failed, 0) << "bits of the failing steps, first step highest";
    // The refused change must have left the mode as it was.
    EXPECT_EQ(modeOf(data / "affiliate"), 0600u);
}

// What one relax did holds for the next: another user's relax of root's data
// folder, with every kind of folder in it, has nothing to change, since any
// change of root's entries would be refused. Folders from an earlier version
// start with the shared default entries, which unpacked ones must lose.
TEST(SharedByAnotherUser, SecondRelaxFindsNothingToChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const fs::path data = PathLayout::get().dataFolder;
    // One folder of each kind below the data folder, each given the earlier shared default
    // entries, which the first relax must remove wherever the rule says so.
    const char* const folders[] = { "dependencies/runtime/lib", "Tess.resources/Contents", "cache/files/releases",
        "banks/Drums", "presets/core/Factory Presets" };
    for (const char* folder : folders) {
        fs::create_directories(data / folder);
        setSharedDefaultAcl(data / folder);
    }
    // A dependency file that is open to all keeps that mode, so the second relax must find it
    // already right.
    writeFile(data / "dependencies/runtime/lib/runtime.so", 0777);
    boost::system::error_code error;
    relaxPermissionsRecursive(data, error);
    ASSERT_FALSE(error) << error.message();

    // The second relax runs as nobody, where any change to root's entries would be refused, so
    // success means it found nothing to change.
    EXPECT_EQ(exitCodeAsNobody([&] {
        relaxPermissionsRecursive(data, error);
        return error ? 1 : 0;
    }),
        0);
}

} // namespace
