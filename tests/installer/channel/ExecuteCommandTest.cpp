/*
 * Exercises executeCommand, which takes a command as word tokens ("delete", "create", "relax",
 * "copy", "move", "unzip") plus the account it is done for, and returns a CommandResult with a
 * message filled on refusal or error. Each case runs in its own scratch work folder, and a
 * sentinel file beside that folder is checked in TearDown, so any command that strays outside
 * fails the case. Parameterized suites cover refusals by path shape and by token shape, root's and
 * a user's create of the data folder, and a grid of places, spellings and accounts for root acting
 * for another account. Cases marked as needing root skip unless the effective uid is 0; they
 * switch identity only inside a block holding an AsNobody.
 */
#include "common/channel/ExecuteCommand.h"
#include "common/platform/FileTrust.h"

#include "common/system/FileOperations.h"
#include "common/system/PathLayout.h"
#include "common/system/Utf8.h"
#include "installer/support/AsNobody.h"
#include "installer/support/PackageFixtures.h"
#include "support/DefaultAcl.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <zip.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <cstdlib>

#include <sys/stat.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Every case works in its own folder; a sentinel beside it must survive whatever the command does.
class ExecuteCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        base = test::makeScratchFolder("execute-command");
        // The work folder sits two levels below base, so a path that climbs two ".." from it lands
        // in base, next to the sentinel's folder.
        work = base / "work" / "area";
        fs::create_directories(work);
        // The sentinel lives in base/sentinel, outside work, where no correct command of any case
        // reaches.
        sentinel = base / "sentinel" / "keep.txt";
        writeFile(sentinel, "keep");
    }

    // Runs after every case, so a command that deleted or rewrote the sentinel fails that case
    // even if its own checks passed.
    void TearDown() override { EXPECT_EQ(readFile(sentinel), "keep"); }

    // Builds an absolute wide path below work; at("moved") gives base/work/area/moved.
    std::wstring at(const char* relative) const { return (work / relative).wstring(); }

    // Clears message first so each expectation sees only this call's text, and serves the account
    // the test process runs as.
    CommandResult run(std::vector<std::wstring> tokens)
    {
        message.clear();
        return executeCommand(tokens, message, currentAccount());
    }

    fs::path base;
    fs::path work;
    fs::path sentinel;
    // Out parameter that executeCommand writes into; tests compare it exactly, by prefix or by
    // substring.
    std::wstring message;
};

// label becomes the generated test name; message is the exact text expected, compared whole.
struct RefusedCase {
    const char* label;
    std::vector<std::wstring> tokens;
    std::wstring message;
};

class RefusedCommandTest : public ExecuteCommandTest, public testing::WithParamInterface<RefusedCase> { };

// Beyond the result and text, /tmp and /usr must still exist, showing the refused deletes of them
// removed nothing.
TEST_P(RefusedCommandTest, FailsWithoutEscalationAndTouchesNothing)
{
    EXPECT_EQ(run(GetParam().tokens), CommandResult::Failed);
    EXPECT_EQ(message, GetParam().message);
    EXPECT_TRUE(fs::exists("/tmp"));
    EXPECT_TRUE(fs::exists("/usr"));
}

// Suffix every path refusal ends with; the refusals for the token shape in the Tokens suite carry
// none.
const std::wstring checkFolders = L". Please check installation folders.";

// Path refusals: a path within one level of "/" is refused, even when trailing separators or "."
// elements hide it ("/./usr/." counts as /usr), while any ".." and any relative path are refused
// outright. Paths in messages appear in the path library's quoted form, with & escaping a quote or
// a &, so a"b&c shows as "a&"b&&c". unzipIntoShallow uses a source that exists so only the shallow
// target can cause the refusal; unzipMissingZip uses a deep enough target so only the missing
// source can.
INSTANTIATE_TEST_SUITE_P(Paths, RefusedCommandTest,
    testing::Values(
        RefusedCase { "deleteTmp", { L"delete", L"/tmp" }, L"Cannot remove files from root" + checkFolders },
        RefusedCase { "deleteRoot", { L"delete", L"/" }, L"Cannot remove files from root" + checkFolders },
        RefusedCase {
            "deleteTrailingSeparator", { L"delete", L"/usr/" }, L"Cannot remove files from root" + checkFolders },
        RefusedCase {
            "deleteDotElements", { L"delete", L"/./usr/." }, L"Cannot remove files from root" + checkFolders },
        RefusedCase { "deleteClimbing", { L"delete", L"/usr/lib/vst3/x/../../.." },
            L"Relative path elements are not allowed, got: '\"/usr/lib/vst3/x/../../..\"'" + checkFolders },
        RefusedCase {
            "deleteRelative", { L"delete", L"a\"b&c" }, L"Absolute path required, got: '\"a&\"b&&c\"'" + checkFolders },
        RefusedCase { "createRelative", { L"create", L"plugins/x" },
            L"Absolute path required, got: '\"plugins/x\"'" + checkFolders },
        RefusedCase { "createShallow", { L"create", L"/usr" }, L"Cannot create folder in root" + checkFolders },
        RefusedCase { "relaxShallow", { L"relax", L"/etc" }, L"Cannot set permissions in root" + checkFolders },
        RefusedCase { "copyToRoot", { L"copy", L"/usr/lib/x", L"/" }, L"Cannot copy files to root" + checkFolders },
        RefusedCase {
            "moveToShallow", { L"move", L"/usr/lib/x", L"/opt" }, L"Cannot move files to root" + checkFolders },
        RefusedCase {
            "moveFromShallow", { L"move", L"/usr", L"/var/lib/x" }, L"Cannot move files from root" + checkFolders },
        RefusedCase { "unzipIntoShallow", { L"unzip", L"/proc/self/exe", L"", L"/usr" },
            L"Cannot unzip into root" + checkFolders },
        RefusedCase { "unzipMissingZip", { L"unzip", L"/nonexistent/pack&age.zip", L"", L"/usr/lib/x" },
            L"Source zip does not exist: '\"/nonexistent/pack&&age.zip\"'" + checkFolders }),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

// Token refusals: command names match case-sensitively ("Create" is unknown), "term" and "merge"
// are unknown, and a known name with the wrong token count is "Broken". The tokens are listed in
// brackets joined by ", ", so an empty token leaves nothing between the last separator and "]".
INSTANTIATE_TEST_SUITE_P(Tokens, RefusedCommandTest,
    testing::Values(RefusedCase { "empty", {}, L"Empty command received." },
        RefusedCase { "otherCase", { L"Create", L"/usr/lib/x" }, L"Unknown command received: [Create, /usr/lib/x]" },
        RefusedCase { "term", { L"term" }, L"Unknown command received: [term]" },
        // A user's earlier data are merged with that user's rights alone, never by root's client.
        RefusedCase {
            "merge", { L"merge", L"/a/b/c", L"/a/b/d" }, L"Unknown command received: [merge, /a/b/c, /a/b/d]" },
        RefusedCase { "createWithoutFolder", { L"create" }, L"Broken create command received: [create]" },
        RefusedCase { "copyWithoutTarget", { L"copy", L"/a/b/c" }, L"Broken copy command received: [copy, /a/b/c]" },
        RefusedCase { "moveWithoutPaths", { L"move" }, L"Broken move command received: [move]" },
        RefusedCase { "unzipWithoutTarget", { L"unzip", L"/a/b.zip", L"" },
            L"Broken unzip command received: [unzip, /a/b.zip, ]" },
        RefusedCase { "deleteTwoPaths", { L"delete", L"/a/b/c", L"/a/b/d" },
            L"Broken delete command received: [delete, /a/b/c, /a/b/d]" },
        RefusedCase { "relaxWithoutPath", { L"relax" }, L"Broken relax command received: [relax]" }),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

// The path is base/work/area/../../sentinel, which resolves to the sentinel's folder; delete,
// relax and move must each fail on it, and TearDown confirms nothing there changed.
TEST_F(ExecuteCommandTest, ClimbingOutOfTheWorkFolderIsRefusedBeforeAnythingIsRemoved)
{
    const std::wstring climbing = (work / ".." / ".." / "sentinel").wstring();
    EXPECT_EQ(run({ L"delete", climbing }), CommandResult::Failed);
    EXPECT_EQ(run({ L"relax", climbing }), CommandResult::Failed);
    EXPECT_EQ(run({ L"move", climbing, at("moved") }), CommandResult::Failed);
}

// Deleting what is not there counts as done, so repeating a delete is harmless.
TEST_F(ExecuteCommandTest, DeleteOfAMissingPathSucceedsWithAnEmptyMessage)
{
    EXPECT_EQ(run({ L"delete", at("missing/deeper") }), CommandResult::Ok);
    EXPECT_EQ(message, L"");
}

// The link points at the sentinel's folder: deleting it must remove only the link, which TearDown
// confirms, and symlink_status checks the link itself rather than its target.
TEST_F(ExecuteCommandTest, DeleteRemovesATreeButOnlyTheLinkOfALinkedFolder)
{
    writeFile(work / "tree" / "a" / "b.txt", "b");
    fs::create_directory_symlink(sentinel.parent_path(), work / "link");
    EXPECT_EQ(run({ L"delete", at("link") }), CommandResult::Ok);
    EXPECT_EQ(run({ L"delete", at("tree") }), CommandResult::Ok);
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "link")));
    EXPECT_FALSE(fs::exists(work / "tree"));
}

// A second create of the same folder must still report Ok with no message.
TEST_F(ExecuteCommandTest, CreateMakesParentsAndAcceptsAnExistingFolder)
{
    EXPECT_EQ(run({ L"create", at("new/deeper") }), CommandResult::Ok);
    EXPECT_TRUE(fs::is_directory(work / "new" / "deeper"));
    EXPECT_EQ(run({ L"create", at("new/deeper") }), CommandResult::Ok);
    EXPECT_EQ(message, L"");
}

// A data folder of an earlier layout gets the folders that all users write
// in ("presets/user" in "presets" among them) from root's create alone, and
// one that a user holds, the one the command is done for included, back
// with all it holds; a user's own create makes none of them, as made by a
// user's start they would be that user's.
struct DataFolderCreateCase {
    // Names the generated test.
    const char* label;
    // True runs the command with root's own identity, false inside an AsNobody; both serve
    // nobodyUserId.
    bool byRoot;
};

// Lets gtest print a case by its label instead of by its raw bytes.
void PrintTo(const DataFolderCreateCase& c, std::ostream* out)
{
    *out << c.label;
}

class DataFolderCreateTest : public ExecuteCommandTest, public testing::WithParamInterface<DataFolderCreateCase> { };

TEST_P(DataFolderCreateTest, MakesTheFoldersAllUsersWriteInOnlyAsRoot)
{
    // Changing owners and switching identity need effective uid 0.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act for another account";
    const DataFolderCreateCase& c = GetParam();
    // The data folder is removed and rebuilt so nothing from an earlier run decides the result.
    const fs::path data = PathLayout::get().dataFolder;
    fs::remove_all(data);
    // An existing presets folder with a user's file stands for data an earlier layout left; the
    // file must survive the create.
    fs::create_directories(data / "presets");
    writeFile(data / "presets/Mine.preset", "the user's");
    // Sticky and writable by all, as the data folder is kept.
    ASSERT_EQ(::chmod(data.c_str(), 01777), 0);
    setReadOnlyDefaultAcl(data);
    // presets belongs to the served account, nobodyUserId, as if that user had made it.
    ASSERT_EQ(::chown((data / "presets").c_str(), nobodyUserId, nobodyUserId), 0);
    // The process root and every folder from data's parent up to it are opened for traversal so
    // nobody can reach the data folder.
    fs::permissions(processRoot().path(), fs::perms(0711));
    for (fs::path folder = data.parent_path(); folder != processRoot().path(); folder = folder.parent_path())
        fs::permissions(folder, fs::perms(0755));

    // The block bounds the optional AsNobody, emplaced only for the user's case, so it is gone
    // before any check runs.
    CommandResult result = CommandResult::Failed;
    {
        std::optional<AsNobody> asNobody;
        if (!c.byRoot)
            asNobody.emplace();
        result = executeCommand({ L"create", data.wstring() }, message, nobodyUserId);
    }

    EXPECT_EQ(result, CommandResult::Ok) << message;
    EXPECT_EQ(readFile(data / "presets/Mine.preset"), "the user's");
    // presets exists in both cases and is checked by owner: root's create leaves it owned by uid
    // 0, the user's leaves it with nobodyUserId. Every other name must exist only after root's
    // create.
    for (const char* name : { "cache", "banks", "presets", "presets/user", "dependencies" }) {
        // Zero-filled so a name that lstat did not find reads as uid 0 and mode 0.
        struct stat status { };
        // lstat so a link standing at one of these names is reported as a link, not followed.
        const bool there = ::lstat((data / name).c_str(), &status) == 0;
        if (std::string(name) == "presets") {
            EXPECT_EQ(status.st_uid, c.byRoot ? 0u : nobodyUserId);
        } else {
            EXPECT_EQ(there, c.byRoot) << name;
        }
        // After root's create all five names, presets included, must be folders owned by uid 0
        // with mode 01777.
        if (c.byRoot) {
            EXPECT_TRUE(S_ISDIR(status.st_mode)) << name;
            EXPECT_EQ(status.st_uid, 0u) << name;
            // On failure the actual mode is printed in octal, for example 755 instead of 493.
            EXPECT_EQ(status.st_mode & 07777, 01777u) << name << std::oct << ": " << (status.st_mode & 07777);
        }
    }
}

// One case per identity; the lambda names each test by its label.
INSTANTIATE_TEST_SUITE_P(DataFolder, DataFolderCreateTest,
    testing::Values(DataFolderCreateCase { "byRootsClient", true }, DataFolderCreateCase { "byTheUser", false }),
    [](const testing::TestParamInfo<DataFolderCreateCase>& info) { return std::string(info.param.label); });

// A copy takes the place of what stood at the target, as a whole and only
// once complete.
TEST_F(ExecuteCommandTest, CopyReplacesTheTargetWhole)
{
    // same.txt exists in both source and target, other.txt only in source, and only-in-target.txt
    // only in target.
    writeFile(work / "source" / "same.txt", "new");
    writeFile(work / "source" / "other.txt", "other");
    writeFile(work / "target" / "same.txt", "old");
    writeFile(work / "target" / "only-in-target.txt", "replaced with the rest");

    EXPECT_EQ(run({ L"copy", at("source"), at("target") }), CommandResult::Ok) << message;
    EXPECT_EQ(readFile(work / "target" / "same.txt"), "new");
    EXPECT_EQ(readFile(work / "target" / "other.txt"), "other");
    // A file only the old target held is gone, so the target was replaced, not merged into.
    EXPECT_FALSE(fs::exists(work / "target" / "only-in-target.txt"));
    // Only source and target remain in work, so no name used while copying stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 2) << "a fresh name stayed behind";
}

TEST_F(ExecuteCommandTest, ACopyThatFailsLeavesTheTargetAsItWas)
{
    writeFile(work / "target" / "same.txt", "old");
    // The source is missing, so the copy fails before the target is touched.
    EXPECT_EQ(run({ L"copy", at("missing"), at("target") }), CommandResult::Failed);
    // Only the start of the message is fixed; the text after ": " is not checked here.
    const std::wstring prefix = L"Could not copy '" + at("missing") + L"' to '" + at("target") + L"': ";
    EXPECT_EQ(message.substr(0, prefix.size()), prefix);
    EXPECT_EQ(readFile(work / "target" / "same.txt"), "old");
}

TEST_F(ExecuteCommandTest, MoveReplacesAnExistingTargetFileAndMakesItsParent)
{
    writeFile(work / "from.txt", "moved");
    writeFile(work / "to" / "file.txt", "replaced");
    // A file already at the target is replaced by the moved one.
    EXPECT_EQ(run({ L"move", at("from.txt"), at("to/file.txt") }), CommandResult::Ok);
    EXPECT_EQ(readFile(work / "to" / "file.txt"), "moved");
    EXPECT_FALSE(fs::exists(work / "from.txt"));

    writeFile(work / "folder" / "inner.txt", "inner");
    // Moving to new/parent/folder makes the missing new and new/parent first.
    EXPECT_EQ(run({ L"move", at("folder"), at("new/parent/folder") }), CommandResult::Ok);
    EXPECT_EQ(readFile(work / "new" / "parent" / "folder" / "inner.txt"), "inner");

    // Whatever stands at the target, a folder included, is exchanged and removed.
    writeFile(work / "program", "new program");
    writeFile(work / "installed" / "inside.txt", "someone's folder");
    EXPECT_EQ(run({ L"move", at("program"), at("installed") }), CommandResult::Ok) << message;
    EXPECT_EQ(readFile(work / "installed"), "new program");
    // symlink_status checks that nothing, not even a link, is left at the source name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "program")));
}

TEST_F(ExecuteCommandTest, UnzipExtractsEveryEntryForAnEmptyPrefixAndOnlyThePrefixedOnesOtherwise)
{
    const fs::path zip = work / "package.zip";
    writeZip(zip, { { "vst3/Plugin.vst3", "vst3" }, { "aax/Plugin.aaxplugin", "aax" } });

    // An empty prefix extracts every entry with its full path below the target.
    EXPECT_EQ(run({ L"unzip", zip.wstring(), L"", at("all") }), CommandResult::Ok);
    EXPECT_EQ(readFile(work / "all" / "vst3" / "Plugin.vst3"), "vst3");
    EXPECT_EQ(readFile(work / "all" / "aax" / "Plugin.aaxplugin"), "aax");

    // A prefix keeps only entries starting with it and drops it from their paths: vst3/Plugin.vst3
    // lands at vst3/Plugin.vst3 under the target, and the aax entry is skipped.
    EXPECT_EQ(run({ L"unzip", zip.wstring(), L"vst3/", at("vst3") }), CommandResult::Ok);
    EXPECT_EQ(readFile(work / "vst3" / "Plugin.vst3"), "vst3");
    EXPECT_FALSE(fs::exists(work / "vst3" / "aax"));
}

TEST_F(ExecuteCommandTest, AnArchiveThatFailsToExtractIsAFailedCommandNotAnException)
{
    writeFile(work / "broken.zip", "not a zip");
    fs::permissions(work / "broken.zip", fs::perms(0644));
    EXPECT_EQ(run({ L"unzip", at("broken.zip"), L"", at("out") }), CommandResult::Failed);
    // rfind from position 0 is a starts-with check: the extraction error comes back as a Failed
    // result with this prefix rather than escaping as an exception.
    EXPECT_EQ(message.rfind(L"Error when executing command: ", 0), 0u) << message;
}

// A plug-in folder directly below the root (a VST2 folder "/vst") holds its
// plug-ins two levels down: installing and removing them must pass the guard.
TEST_F(ExecuteCommandTest, TwoLevelsBelowTheRootIsDeepEnough)
{
    // mkdtemp makes a folder like /tmp/vld-second-level-… with a random tail, whose depth must be
    // 2 for the case to test what it claims.
    char pattern[] = "/tmp/vld-second-level-XXXXXX";
    const fs::path plugin = ::mkdtemp(pattern);
    ASSERT_EQ(pathDepth(plugin), 2);
    const fs::path zip = work / "package.zip";
    writeZip(zip, { { "Example.vst3_64/Contents/x.so", "code" } });

    // The prefix has no trailing slash, yet Example.vst3_64/Contents/x.so lands at
    // plugin/Contents/x.so.
    EXPECT_EQ(run({ L"unzip", zip.wstring(), L"Example.vst3_64", plugin.wstring() }), CommandResult::Ok) << message;
    EXPECT_EQ(readFile(plugin / "Contents" / "x.so"), "code");
    // Deleting the same folder also clears it from /tmp, since it lies outside the scratch folder.
    EXPECT_EQ(run({ L"delete", plugin.wstring() }), CommandResult::Ok) << message;
    EXPECT_FALSE(fs::exists(plugin));
}

TEST_F(ExecuteCommandTest, RelaxOpensATreeToOtherUsers)
{
    writeFile(work / "shared" / "inner" / "file.txt", "x");
    // inner is reduced to owner rights only, so others cannot read it before relax.
    fs::permissions(work / "shared" / "inner", fs::owner_all);
    EXPECT_EQ(run({ L"relax", at("shared") }), CommandResult::Ok);
    EXPECT_NE(fs::status(work / "shared" / "inner").permissions() & fs::others_read, 0);
}

// Root's entries that the rule does not hold yet, as an earlier version left
// them, are the one reason a user's relax asks for rights; chmod refuses
// them with EPERM, not EACCES.
TEST_F(ExecuteCommandTest, RelaxAsksForRightsOverRootsEntry)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    fs::create_directories(work / "shared" / "roots");
    fs::permissions(work / "shared" / "roots", fs::owner_all);
    // shared belongs to nobodyUserId, but the roots folder inside it stays root's.
    ASSERT_EQ(::chown((work / "shared").c_str(), nobodyUserId, nobodyUserId), 0);
    fs::permissions(processRoot().path(), fs::perms(0711));
    // Starts as Ok so the expected PermissionDenied can only come from the call.
    CommandResult result = CommandResult::Ok;
    {
        // The command runs as nobody, serving nobodyUserId, and must report PermissionDenied
        // rather than Failed.
        const AsNobody asNobody;
        result = executeCommand({ L"relax", at("shared") }, message, nobodyUserId);
    }

    EXPECT_EQ(result, CommandResult::PermissionDenied) << message;
}

} // namespace

namespace {

// Where root acts for another account outside the data folder: only below
// folders that root alone could have made or changed.
enum class Place {
    rootsFolder,
    anotherUsersFolder,
    // The folder itself is not made; only its parent, owned by 65533, exists.
    missingBelowAnotherUsersFolder,
    openFolderOnTheWay,
    stickyFolderOnTheWay,
    // Not made; its parent is a root-owned folder that is sticky and writable by all.
    missingBelowAStickyFolder,
    // Reached through a link to a root-owned folder.
    linkOnTheWay,
    // Root-owned, but group 65533 may write.
    groupOfAnotherAccount,
    // Root's group may write, and that alone is enough for a refusal.
    groupOfRootMayWrite,
    // An administrator's access list grants the other account write.
    grantOnTheFolder,
    grantOnAFolderAbove,
    // Granted, but masked: the access list still names the account.
    maskedGrantOnTheFolder,
    // The data folder, root-owned with mode 01777.
    dataFolder,
};

// How the commands spell the folder.
enum class Spelling {
    plain,
    doubledAndTrailingSlashes,
    dotElements,
    // "//" in front, which the path library reads as a network name.
    leadingDoubleSlash,
    // "//proc" in front: the kernel reads a folder of /proc, where root can
    // make nothing, and the path library reads the folder itself.
    rootNamePrefix,
    // Out of the root's folder beside it with "..".
    climbingOut,
    relative,
};

// Respells folder for a command without changing what it names to the kernel, except relative. For
// folder /a/work/area/plugins: doubledAndTrailingSlashes gives /a/work/area//plugins//,
// dotElements /a/work/area/./plugins/., leadingDoubleSlash //a/work/area/plugins, rootNamePrefix
// //proc/a/work/area/plugins, and relative plugins.
fs::path spelled(const fs::path& folder, Spelling spelling)
{
    const std::string path = folder.string();
    switch (spelling) {
    case Spelling::plain:
        return folder;
    case Spelling::doubledAndTrailingSlashes:
        return folder.parent_path().string() + "//" + folder.filename().string() + "//";
    case Spelling::dotElements:
        return folder.parent_path() / "." / folder.filename() / ".";
    case Spelling::leadingDoubleSlash:
        return "/" + path;
    case Spelling::rootNamePrefix:
        return "//proc" + path;
    // For work/home/plugins this gives work/roots/../home/plugins: in through root's folder and
    // back out with "..".
    case Spelling::climbingOut:
        return folder.parent_path().parent_path() / "roots" / ".." / folder.parent_path().filename()
            / folder.filename();
    case Spelling::relative:
        return folder.filename();
    }
    // Reached only for a value outside the enumerators.
    return folder;
}

enum class Outcome {
    // Every command reports Ok and its effects appear.
    done,
    // Refused as another account's place.
    anotherAccounts,
    // Refused for its spelling.
    badPath,
    // The folder the kernel reads is a root's place where nothing can be made.
    writtenNowhere,
};

struct RootsPlaceCase {
    const char* label;
    Place place;
    Spelling spelling;
    // The account the command is done for: root's own run acts everywhere.
    unsigned account;
    Outcome outcome;
};

void PrintTo(const RootsPlaceCase& c, std::ostream* out)
{
    *out << c.label;
}

class RootsPlaceTest : public ExecuteCommandTest, public testing::WithParamInterface<RootsPlaceCase> {
protected:
    // The folder the commands write in, made as the case says.
    fs::path arrange(Place place)
    {
        // Makes a folder with the given owner, group and mode and returns it, so calls chain with
        // "/ plugins".
        const auto made = [](const fs::path& folder, unsigned owner, unsigned group, unsigned mode) {
            fs::create_directories(folder);
            EXPECT_EQ(::chown(folder.c_str(), owner, group), 0) << folder;
            EXPECT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
            return folder;
        };
        // Access list text: owner rwx, a named entry giving 65533 rwx, group r-x, mask rwx so the
        // named grant takes effect, others r-x.
        const char* const grant = "u::rwx,u:65533:rwx,g::r-x,m::rwx,o::r-x";
        switch (place) {
        case Place::rootsFolder:
            return made(work / "plugins", 0, 0, 0755);
        case Place::anotherUsersFolder:
            // The root-owned roots folder is made so the climbingOut spelling has a folder to pass
            // through.
            made(work / "roots", 0, 0, 0755);
            return made(work / "home" / "plugins", 65533, 65533, 0755);
        case Place::missingBelowAnotherUsersFolder:
            // home is owned by 65533; plugins below it is returned but not made.
            return made(work / "home", 65533, 65533, 0755) / "plugins";
        case Place::openFolderOnTheWay:
            made(work / "open", 0, 0, 0777);
            return made(work / "open" / "plugins", 0, 0, 0755);
        case Place::stickyFolderOnTheWay:
            made(work / "sticky", 0, 0, 01777);
            return made(work / "sticky" / "plugins", 0, 0, 0755);
        case Place::missingBelowAStickyFolder:
            return made(work / "sticky", 0, 0, 01777) / "plugins";
        case Place::linkOnTheWay:
            made(work / "target" / "plugins", 0, 0, 0755);
            // work/link points at work/target, so the folder is reached through the link.
            fs::create_directory_symlink(work / "target", work / "link");
            return work / "link" / "plugins";
        case Place::groupOfAnotherAccount:
            return made(work / "plugins", 0, 65533, 0775);
        case Place::groupOfRootMayWrite:
            return made(work / "plugins", 0, 0, 0775);
        case Place::grantOnTheFolder:
            made(work / "plugins", 0, 0, 0755);
            setAccessAcl(work / "plugins", grant);
            return work / "plugins";
        case Place::grantOnAFolderAbove:
            made(work / "lib", 0, 0, 0755);
            setAccessAcl(work / "lib", grant);
            return made(work / "lib" / "plugins", 0, 0, 0755);
        case Place::maskedGrantOnTheFolder:
            made(work / "plugins", 0, 0, 0755);
            // The mask r-x caps the named entry, so 65533 cannot actually write, yet the entry is
            // still there.
            setAccessAcl(work / "plugins", "u::rwx,u:65533:rwx,g::r-x,m::r-x,o::r-x");
            return work / "plugins";
        case Place::dataFolder: {
            const fs::path data = PathLayout::get().dataFolder;
            fs::remove_all(data);
            // Rebuilt as a root-owned 01777 folder whatever an earlier case left there.
            return made(data, 0, 0, 01777);
        }
        }
        return {};
    }
};

TEST_P(RootsPlaceTest, RootActsForAnotherAccountOnlyInRootsPlaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act for another account";
    const RootsPlaceCase& c = GetParam();
    const fs::path folder = arrange(c.place);
    // Comp.so stands for an installed file; the delete command aims at it.
    const fs::path victim = folder / "Comp.so";
    // Missing places get no Comp.so, and the final checks skip it.
    const bool folderThere = fs::is_directory(folder);
    if (folderThere)
        writeFile(victim, "installed");
    const fs::path package = base / "comp.zip";
    writeZip(package, { { "Comp.so", "new" } });
    const fs::path written = spelled(folder, c.spelling);

    // Four commands, each writing or removing inside the spelled folder: make a subfolder, extract
    // the Comp.so entry as Unpacked.so, copy the package in, and delete Comp.so.
    const std::vector<std::vector<std::wstring>> commands { { L"create", (written / "made").wstring() },
        { L"unzip", package.wstring(), L"Comp.so", (written / "Unpacked.so").wstring() },
        { L"copy", package.wstring(), (written / "copy.zip").wstring() },
        { L"delete", (written / "Comp.so").wstring() } };
    for (const std::vector<std::wstring>& command : commands) {
        message.clear();
        // Each command serves c.account, while the test process stays root.
        const CommandResult result = executeCommand(command, message, c.account);
        // Failures name the command they came from.
        SCOPED_TRACE(toUtf8(command.front()));
        switch (c.outcome) {
        case Outcome::done:
            EXPECT_EQ(result, CommandResult::Ok) << toUtf8(message);
            break;
        case Outcome::anotherAccounts:
            EXPECT_EQ(result, CommandResult::Failed);
            EXPECT_NE(message.find(L"belongs to another account"), std::wstring::npos) << toUtf8(message);
            break;
        case Outcome::badPath:
            EXPECT_EQ(result, CommandResult::Failed);
            EXPECT_NE(message.find(L"Please check installation folders."), std::wstring::npos) << toUtf8(message);
            break;
        case Outcome::writtenNowhere:
            break;
        }
    }

    // Effects are checked through the plain path, whatever the spelling: all three new names exist
    // and Comp.so is gone exactly when the case expects done.
    const bool done = c.outcome == Outcome::done;
    EXPECT_EQ(fs::exists(folder / "made"), done);
    EXPECT_EQ(fs::exists(folder / "Unpacked.so"), done);
    EXPECT_EQ(fs::exists(folder / "copy.zip"), done);
    if (folderThere) {
        EXPECT_EQ(fs::exists(victim), !done);
    }
    // A refused case must neither make nor remove the folder itself.
    if (!done) {
        EXPECT_EQ(fs::is_directory(folder), folderThere);
    }
    // Where the path library's reading of a "//" spelling would have led.
    const fs::path stray = fs::path("/") / *std::next(folder.begin(), 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(stray))) << stray;
}

// A place counts as root's only if no other account could have made or changed anything on the
// way: the served user's own folder is refused too, an open folder on the way is refused while a
// sticky one is not, and a run for account 0 acts everywhere. Only spellings that name the same
// folder and add no ".." are accepted.
INSTANTIATE_TEST_SUITE_P(Places, RootsPlaceTest,
    testing::Values(RootsPlaceCase { "rootsFolder", Place::rootsFolder, Spelling::plain, nobodyUserId, Outcome::done },
        RootsPlaceCase {
            "anotherUsersFolder", Place::anotherUsersFolder, Spelling::plain, nobodyUserId, Outcome::anotherAccounts },
        RootsPlaceCase {
            "theServedUsersOwnFolder", Place::anotherUsersFolder, Spelling::plain, 65533, Outcome::anotherAccounts },
        RootsPlaceCase { "missingBelowAnotherUsersFolder", Place::missingBelowAnotherUsersFolder, Spelling::plain,
            nobodyUserId, Outcome::anotherAccounts },
        RootsPlaceCase {
            "openFolderOnTheWay", Place::openFolderOnTheWay, Spelling::plain, nobodyUserId, Outcome::anotherAccounts },
        RootsPlaceCase {
            "stickyFolderOnTheWay", Place::stickyFolderOnTheWay, Spelling::plain, nobodyUserId, Outcome::done },
        RootsPlaceCase { "missingBelowAStickyFolder", Place::missingBelowAStickyFolder, Spelling::plain, nobodyUserId,
            Outcome::anotherAccounts },
        RootsPlaceCase { "linkOnTheWay", Place::linkOnTheWay, Spelling::plain, nobodyUserId, Outcome::anotherAccounts },
        RootsPlaceCase { "groupOfAnotherAccount", Place::groupOfAnotherAccount, Spelling::plain, nobodyUserId,
            Outcome::anotherAccounts },
        RootsPlaceCase { "groupOfRootMayWrite", Place::groupOfRootMayWrite, Spelling::plain, nobodyUserId,
            Outcome::anotherAccounts },
        RootsPlaceCase {
            "grantOnTheFolder", Place::grantOnTheFolder, Spelling::plain, nobodyUserId, Outcome::anotherAccounts },
        RootsPlaceCase { "grantOnAFolderAbove", Place::grantOnAFolderAbove, Spelling::plain, nobodyUserId,
            Outcome::anotherAccounts },
        RootsPlaceCase { "maskedGrantOnTheFolder", Place::maskedGrantOnTheFolder, Spelling::plain, nobodyUserId,
            Outcome::anotherAccounts },
        RootsPlaceCase { "dataFolder", Place::dataFolder, Spelling::plain, nobodyUserId, Outcome::done },
        RootsPlaceCase { "rootsOwnRun", Place::anotherUsersFolder, Spelling::plain, 0, Outcome::done },
        RootsPlaceCase { "rootsFolderWithDoubledAndTrailingSlashes", Place::rootsFolder,
            Spelling::doubledAndTrailingSlashes, nobodyUserId, Outcome::done },
        RootsPlaceCase {
            "rootsFolderWithDotElements", Place::rootsFolder, Spelling::dotElements, nobodyUserId, Outcome::done },
        RootsPlaceCase { "rootsFolderAfterADoubleSlash", Place::rootsFolder, Spelling::leadingDoubleSlash, nobodyUserId,
            Outcome::done },
        RootsPlaceCase { "anotherUsersFolderAfterADoubleSlash", Place::anotherUsersFolder, Spelling::leadingDoubleSlash,
            nobodyUserId, Outcome::anotherAccounts },
        RootsPlaceCase { "anotherUsersFolderBehindARootName", Place::anotherUsersFolder, Spelling::rootNamePrefix,
            nobodyUserId, Outcome::writtenNowhere },
        RootsPlaceCase { "climbingOutOfRootsFolderIntoAnotherUsers", Place::anotherUsersFolder, Spelling::climbingOut,
            nobodyUserId, Outcome::badPath },
        RootsPlaceCase { "relativePath", Place::rootsFolder, Spelling::relative, nobodyUserId, Outcome::badPath }),
    [](const testing::TestParamInfo<RootsPlaceCase>& info) { return std::string(info.param.label); });

} // namespace
