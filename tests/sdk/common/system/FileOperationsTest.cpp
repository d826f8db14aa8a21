#include "common/system/FileOperations.h"

#include "common/platform/FileAccess.h"
#include "common/platform/TreeOperations.h"
#include "common/system/AccessRule.h"
#include "common/system/PathLayout.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <string>

#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using namespace vld;

namespace {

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

INSTANTIATE_TEST_SUITE_P(Table, PathDepth,
    testing::Values(DepthCase { "empty", "", 0 }, DepthCase { "root", "/", 0 }, DepthCase { "topFolder", "/usr", 1 },
        DepthCase { "secondLevel", "/usr/lib", 2 }, DepthCase { "dataFolder", "/var/lib/Vostrelind", 3 },
        DepthCase { "trailingSeparator", "/usr/lib/", 3 }, DepthCase { "relative", "a/b", 1 }),
    [](const auto& info) { return info.param.name; });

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

INSTANTIATE_TEST_SUITE_P(Table, RelativePath,
    testing::Values(RelativeCase { "siblingInsideOnly", "/a/b", "/a/c", true, "" },
        RelativeCase { "sibling", "/a/b", "/a/c", false, "../b" },
        RelativeCase { "inside", "/a/c/d", "/a/c", true, "d" },
        RelativeCase { "madeNormal", "/a/c/./x/../d", "/a/c/", true, "d" },
        RelativeCase { "same", "/a/c", "/a/c", true, "." }),
    [](const auto& info) { return info.param.name; });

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
    const std::string large(600 * 1024 + 7, 'x');
    test::writeFile(folder / "source" / "large.bin", large);
    fs::permissions(folder / "source" / "large.bin", fs::owner_read | fs::owner_write | fs::group_read);
    test::writeFile(folder / "outside" / "secret.txt", "secret");
    fs::create_directory_symlink(folder / "outside", folder / "source" / "away");
    fs::create_symlink("large.bin", folder / "source" / "alias");

    boost::system::error_code error;
    copyRecursive(folder / "source", folder / "target", error, false);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(test::readFile(folder / "target" / "large.bin"), large);
    EXPECT_EQ(
        fs::status(folder / "target" / "large.bin").permissions(), fs::owner_read | fs::owner_write | fs::group_read);
    EXPECT_EQ(fs::read_symlink(folder / "target" / "away"), folder / "outside");
    EXPECT_EQ(fs::read_symlink(folder / "target" / "alias"), "large.bin");
}

struct RuleCase {
    const char* name;
    const char* below;
    bool isFolder;
    bool sharedWrite;
    bool inherit;
};

class AccessRules : public testing::TestWithParam<RuleCase> { };

TEST_P(AccessRules, FollowWhatTheFileIs)
{
    const fs::path data = "/var/lib/Vostrelind";
    const AccessRule rule = accessRuleFor(data / GetParam().below, GetParam().isFolder, data);
    EXPECT_EQ(rule.sharedWrite, GetParam().sharedWrite);
    EXPECT_EQ(rule.inheritToNewFiles, GetParam().inherit);
}

INSTANTIATE_TEST_SUITE_P(Table, AccessRules,
    testing::Values(RuleCase { "dataFolder", ".", true, true, true },
        RuleCase { "subFolder", "presets/x", true, true, true }, RuleCase { "session", "session", false, true, false },
        RuleCase { "configuration", "vostreLind.conf", false, true, false },
        RuleCase { "settings", "presets.conf", false, true, false },
        RuleCase { "affiliate", "affiliate", false, true, false },
        RuleCase { "log", "vostreLind.log", false, true, false },
        RuleCase { "catalogueCopy", "index.json", false, true, false },
        RuleCase { "engine", "Tess.core_64", false, false, false },
        RuleCase { "updateDownload", "installer.update.part", false, false, false },
        RuleCase { "dependency", "dependencies/runtime/lib/runtime.so", false, false, false },
        RuleCase { "stateNameDeeper", "banks/session", false, false, false },
        RuleCase { "cacheFile", "cache/files/releases/a.zip", false, false, false },
        RuleCase { "installerCopy", "Vostrelind Installer.exe", false, false, false },
        RuleCase { "legacyInstallerCopy", "vostreLind Installer.exe", false, false, false },
        RuleCase { "update", "installer.update", false, false, false },
        RuleCase { "serverOverride", "server.txt", false, false, false },
        RuleCase { "extractedPreset", "presets/core/Factory Presets/a.preset", false, false, false },
        RuleCase { "outsideFolder", "../../../usr/local/lib/vst3", true, false, false },
        RuleCase { "siblingWithSamePrefix", "../VostrelindOther/session", false, false, false }),
    [](const auto& info) { return info.param.name; });

unsigned modeOf(const fs::path& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The default ACL as text, empty when there is none.
std::string defaultAclOf(const fs::path& path)
{
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_DEFAULT);
    if (!acl)
        return "unreadable";
    char* text = acl_to_text(acl, nullptr);
    std::string result = text ? text : "";
    acl_free(text);
    acl_free(acl);
    return result;
}

void writeFile(const fs::path& path, unsigned mode)
{
    fs::create_directories(path.parent_path());
    fs::ofstream(path) << "x";
    ::chmod(path.c_str(), mode);
}

struct ModeCase {
    const char* name;
    const char* path;
    bool isFolder;
    unsigned before;
    unsigned after;
    bool defaultAcl;
};

class RelaxedTree : public testing::TestWithParam<ModeCase> {
protected:
    // One tree inside the data folder and one outside it, relaxed each from its top.
    static void SetUpTestSuite()
    {
        for (const ModeCase& entry : cases()) {
            if (entry.isFolder) {
                fs::create_directories(top() / entry.path);
                ::chmod((top() / entry.path).c_str(), entry.before);
            } else {
                writeFile(top() / entry.path, entry.before);
            }
        }
        for (const char* relaxed : { "var/lib/Vostrelind", "usr/local/lib/vst3" }) {
            boost::system::error_code error;
            relaxPermissionsRecursive(top() / relaxed, error);
            EXPECT_FALSE(error) << error.message();
        }
    }

public:
    static fs::path top() { return test::processRoot().path(); }
    static std::vector<ModeCase> cases()
    {
        return {
            { "dataFolder", "var/lib/Vostrelind", true, 0700, 0777, true },
            { "cacheFolder", "var/lib/Vostrelind/cache", true, 0755, 0777, true },
            { "cacheFile", "var/lib/Vostrelind/cache/index.json", false, 0600, 0644, false },
            { "sessionFile", "var/lib/Vostrelind/session", false, 0644, 0666, false },
            { "serverOverride", "var/lib/Vostrelind/server.txt", false, 0666, 0644, false },
            { "engine", "var/lib/Vostrelind/Tess.core_64", false, 0666, 0644, false },
            { "update", "var/lib/Vostrelind/installer.update", false, 0777, 0755, false },
            { "installerCopy", "var/lib/Vostrelind/Vostrelind Installer.exe", false, 0700, 0755, false },
            { "presetInDataFolder", "var/lib/Vostrelind/presets/core/Factory Presets/a", false, 0600, 0644, false },
            { "pluginFolder", "usr/local/lib/vst3", true, 0700, 0755, false },
            { "bundleFolder", "usr/local/lib/vst3/Example.vst3", true, 0777, 0755, false },
            { "readOnlyPlugin", "usr/local/lib/vst3/Example.vst3/a.so", false, 0500, 0755, false },
            { "readOnlyData", "usr/local/lib/vst3/Example.vst3/b.bin", false, 0400, 0644, false },
            { "writableByAll", "usr/local/lib/vst3/Example.vst3/c.bin", false, 0666, 0644, false },
            { "setUserId", "usr/local/lib/vst3/Example.vst3/d.so", false, 04755, 0755, false },
        };
    }
};

TEST_P(RelaxedTree, GetsTheModeAndAclOfItsPlace)
{
    const fs::path path = top() / GetParam().path;
    EXPECT_EQ(modeOf(path), GetParam().after) << std::oct << modeOf(path);
    if (GetParam().isFolder) {
        if (GetParam().defaultAcl)
            EXPECT_EQ(defaultAclOf(path), "user::rwx\ngroup::rwx\nother::rwx\n");
        else
            EXPECT_EQ(defaultAclOf(path), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RelaxedTree, testing::ValuesIn(RelaxedTree::cases()), [](const auto& info) { return info.param.name; });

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
    EXPECT_FALSE(fs::exists(folder / "missing"));

    relaxPermissions(folder / "tree/fileLink");
    EXPECT_EQ(modeOf(folder / "outside/secret"), 0600u);
}

TEST(RelaxPermissions, MissingPathIsAnError)
{
    const fs::path folder = test::makeScratchFolder("missing");
    boost::system::error_code error;
    relaxPermissionsRecursive(folder / "nothing", error);
    EXPECT_EQ(error.value(), ENOENT);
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
    writeFile(data / "session", 0600);
    writeFile(data / "cache/index.json.meta", 0600);
    boost::system::error_code error;
    relaxPermissionsRecursive(data, error);
    ASSERT_FALSE(error) << error.message();
    writeFile(data / "affiliate", 0600);
    // The way down to the data folder, for the other user.
    ::chmod(test::processRoot().path().c_str(), 0711);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
            || ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(100);
        int failures = 0;
        const fs::path unchanged[] = { data, data / "cache", data / "session", data / "cache/index.json.meta" };
        for (const fs::path& path : unchanged) {
            grantUsersFullAccess(path, error);
            failures = failures * 2 + (error ? 1 : 0);
        }
        markModifiedNow(data / "cache/index.json.meta", error);
        failures = failures * 2 + (error == boost::system::errc::permission_denied ? 0 : 1);
        grantUsersFullAccess(data / "affiliate", error);
        failures = failures * 2 + (error == boost::system::errc::operation_not_permitted ? 0 : 1);
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits of the failing steps, first step highest";
    EXPECT_EQ(modeOf(data / "affiliate"), 0600u);
}

} // namespace
