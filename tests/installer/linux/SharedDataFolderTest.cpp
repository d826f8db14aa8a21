// The data folder that every account of one machine shares, with the real
// program run by unprivileged accounts: what one account installs there stays
// out of the others' reach, what another account planted is not taken for
// installed code, and a folder of the earlier layout comes to the rule once.
// Rights are granted by a stand-in for pkexec that counts its uses.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// A link with that owner; links have no mode of their own.
void placeLink(const fs::path& path, unsigned owner, const std::string& target)
{
    fs::create_symlink(target, path);
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
}

// Renames another account may try in the sticky data folder: a folder moved
// aside, or a file of its own moved over an entry.
struct Interference {
    const char* name;
    bool replace;
};

TEST_F(SharedDataFolderTest, AnotherAccountCannotMoveOrReplaceWhatTheUserInstalled)
{
    rootStartedFirst();
    pluginFolderOf(user);
    ASSERT_EQ(install(user, "comp"), 0) << log();
    // The engine and the runtime are root's: one prompt puts them in place.
    EXPECT_EQ(elevations().size(), 1u) << log();
    const fs::path intruder = root / "intruder";
    place(intruder, other, 0700, std::nullopt);

    for (const Interference& attempt : { Interference { "Tess.core_64", false }, Interference { "Tess.core_64", true },
             Interference { runtimeFile, false }, Interference { runtimeFile, true },
             Interference { runtimeMarker, false }, Interference { runtimeMarker, true },
             Interference { "dependencies", false }, Interference { "dependencies/runtime", false },
             Interference { "dependencies/runtime/lib", false } }) {
        const fs::path target = dataFolder / attempt.name;
        SCOPED_TRACE(std::string(attempt.replace ? "replace " : "move aside ") + attempt.name);
        const ino_t installed = statusOf(target).st_ino;
        const fs::path own = intruder / "own";
        place(own, other, 0644, "another account's bytes");
        const fs::path aside = target.string() + ".aside";

        EXPECT_NE(actAs(other,
                      { "/usr/bin/mv", "-f", (attempt.replace ? own : target).string(),
                          (attempt.replace ? target : aside).string() }),
            0);

        EXPECT_EQ(statusOf(target).st_ino, installed);
        // Put back where the move went through, so that each row shows its own outcome.
        if (fs::exists(fs::symlink_status(aside))) {
            ADD_FAILURE() << "moved aside";
            fs::rename(aside, target);
        }
    }
    EXPECT_EQ(readFile(dataFolder / runtimeFile), "runtime");
}

// What another account leaves in the data folder before the user's first
// install, each entry with a marker that names the current package. A mode
// of 0 makes a link to the content.
struct Planted {
    const char* name;
    unsigned owner;
    unsigned mode;
    std::optional<std::string> content;
};

constexpr unsigned link = 0;

struct PlantedCase {
    const char* label;
    std::vector<Planted> entries;
};

void PrintTo(const PlantedCase& c, std::ostream* out)
{
    *out << c.label;
}

class PlantedInTheDataFolderTest : public SharedDataFolderTest, public testing::WithParamInterface<PlantedCase> { };

TEST_P(PlantedInTheDataFolderTest, IsUnpackedAfreshAsRootOrTheUser)
{
    rootStartedFirst();
    pluginFolderOf(user);
    for (const Planted& entry : GetParam().entries) {
        if (entry.mode == link) {
            fs::remove_all(dataFolder / entry.name);
            placeLink(dataFolder / entry.name, entry.owner, *entry.content);
        } else
            place(dataFolder / entry.name, entry.owner, entry.mode, entry.content);
    }

    ASSERT_EQ(install(user, "comp"), 0) << log();

    expectDependencyOfRootOrUser("runtime");
    EXPECT_EQ(readFile(dataFolder / runtimeMarker), "runtime-1.zip");
    // What the other account keeps under names of its own is as it left it:
    // nothing was written through a link to it.
    for (const Planted& entry : GetParam().entries) {
        if (std::string(entry.name).rfind("dependencies", 0) != 0 && entry.mode != link && entry.content) {
            EXPECT_EQ(readFile(dataFolder / entry.name), *entry.content) << entry.name;
        }
    }
    // A start gives a taken "dependencies" back to all users before the install looks into it.
    EXPECT_TRUE(contains(log(), "Installing runtime afresh") || contains(log(), "Giving " + dataFolder.string()))
        << log();
    EXPECT_FALSE(elevations().empty()) << log();
}

INSTANTIATE_TEST_SUITE_P(ByAnotherAccount, PlantedInTheDataFolderTest,
    testing::Values(
        PlantedCase { "dependenciesFolder",
            { { "dependencies", other, 0755, std::nullopt }, { "dependencies/runtime/lib", other, 0755, std::nullopt },
                { "dependencies/runtime", other, 0755, std::nullopt }, { runtimeFile, other, 0644, "planted" },
                { runtimeMarker, other, 0644, "runtime-1.zip" } } },
        PlantedCase { "dependencyFolder",
            { { "dependencies", rootAccount, 01777, std::nullopt },
                { "dependencies/runtime/lib", other, 0755, std::nullopt },
                { "dependencies/runtime", other, 0755, std::nullopt }, { runtimeFile, other, 0644, "planted" },
                { runtimeMarker, rootAccount, 0644, "runtime-1.zip" } } },
        // Its own folder in the data folder under the name the program looks for.
        PlantedCase { "dependenciesLink",
            { { "planted/runtime/lib", other, 0755, std::nullopt }, { "planted/runtime", other, 0755, std::nullopt },
                { "planted", other, 0755, std::nullopt }, { "planted/runtime/lib/runtime.so", other, 0644, "planted" },
                { "planted/runtime.installed", other, 0644, "runtime-1.zip" },
                { "dependencies", other, link, "planted" } } },
        // Over the files of an older package, which the marker would pass for current.
        PlantedCase { "marker",
            { { "dependencies", rootAccount, 01777, std::nullopt },
                { "dependencies/runtime/lib", rootAccount, 0755, std::nullopt },
                { "dependencies/runtime", rootAccount, 0755, std::nullopt },
                { runtimeFile, rootAccount, 0644, "runtime 0" }, { runtimeMarker, other, 0644, "runtime-1.zip" } } }),
    [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.label); });

TEST_F(SharedDataFolderTest, ANewerDependencyFromAThirdAccountServesTheUserWithoutRights)
{
    rootStartedFirst();
    // A plug-in folder that both users may write in, each its own entries only.
    place(vst3Folder, rootAccount, 01777, std::nullopt);
    ASSERT_EQ(install(user, "comp"), 0) << log();
    std::string& catalogue = served["/files/releases/index.json"];
    const std::string current = R"("runtime": "runtime-1.zip")";
    ASSERT_TRUE(contains(catalogue, current));
    catalogue.replace(catalogue.find(current), current.size(), R"("runtime": "runtime-2.zip")");
    served["/files/releases/runtime-2.zip"] = zipBytes({ { "lib/runtime.so", "runtime 2" } });

    ASSERT_EQ(install(third, "verb"), 0) << log();

    EXPECT_FALSE(elevations().empty()) << log();
    expectDependencyOfRootOrUser("runtime 2");
    EXPECT_EQ(statusOf(dataFolder / "dependencies/runtime").st_uid, rootAccount);
    EXPECT_EQ(statusOf(dataFolder / runtimeMarker).st_uid, rootAccount);
    EXPECT_EQ(readFile(dataFolder / runtimeMarker), "runtime-2.zip");

    const std::size_t earlierLines = log().size();
    const std::size_t earlierElevations = elevations().size();
    const ino_t thirdsCopy = statusOf(dataFolder / runtimeFile).st_ino;
    const struct stat rootsEngine = statusOf(dataFolder / "Tess.core_64");
    ASSERT_EQ(rootsEngine.st_uid, rootAccount);

    EXPECT_EQ(install(user, "comp"), 0) << log();

    const std::string lines = log().substr(earlierLines);
    EXPECT_EQ(elevations().size(), earlierElevations) << lines;
    EXPECT_FALSE(contains(lines, "Launching process")) << lines;
    EXPECT_FALSE(contains(lines, "Installing runtime afresh")) << lines;
    EXPECT_EQ(statusOf(dataFolder / runtimeFile).st_ino, thirdsCopy);
    EXPECT_EQ(readFile(dataFolder / runtimeFile), "runtime 2");
    EXPECT_EQ(statusOf(dataFolder / "Tess.core_64").st_ino, rootsEngine.st_ino) << lines;
}

// Mode, default ACL and change time of one entry.
struct Snapshot {
    unsigned mode;
    std::string defaultAcl;
    long changedSeconds;
    long changedNanoseconds;
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* out)
{
    *out << std::oct << s.mode << std::dec << " [" << s.defaultAcl << "] changed " << s.changedSeconds << "."
         << s.changedNanoseconds;
}

Snapshot snapshotOf(const fs::path& path)
{
    const struct stat status = statusOf(path);
    return { status.st_mode & 07777u, S_ISDIR(status.st_mode) ? defaultAclOf(path) : "",
        static_cast<long>(status.st_ctim.tv_sec), status.st_ctim.tv_nsec };
}

class EarlierLayoutTest : public SharedDataFolderTest, public testing::WithParamInterface<unsigned> { };

// What an entry of the earlier layout comes to: the shared folders get the
// rule, and what others could write in the dependency is unpacked afresh,
// never closed where it stands.
struct Rule {
    unsigned mode;
    // The default entries of a folder, as text; empty where there are none.
    const char* defaultAcl;
};

constexpr const char* readableByAll = "user::rwx\ngroup::r-x\nother::r-x\n";

const std::map<std::string, Rule> ruleByEntry = {
    { "", { 01777, readableByAll } },
    { "dependencies", { 01777, readableByAll } },
    { "dependencies/runtime", { 0755, "" } },
    { "dependencies/runtime/lib", { 0755, "" } },
    { "cache", { 01777, readableByAll } },
    { "banks", { 01777, readableByAll } },
    { "presets", { 01777, readableByAll } },
    { runtimeFile, { 0644, "" } },
    { runtimeMarker, { 0644, "" } },
    { "Tess.core_64", { 0644, "" } },
};

TEST_P(EarlierLayoutTest, OneInstallBringsItToTheRuleAndTheNextStartChangesNothing)
{
    const unsigned account = GetParam();
    earlierLayout();
    pluginFolderOf(account);

    ASSERT_EQ(install(account, "comp"), 0) << log();

    std::map<std::string, Snapshot> first;
    for (const auto& [name, rule] : ruleByEntry) {
        first[name] = snapshotOf(dataFolder / name);
        EXPECT_EQ(first[name].mode, rule.mode) << std::oct << "'" << name << "': " << first[name].mode;
        if (fs::is_directory(fs::symlink_status(dataFolder / name))) {
            EXPECT_EQ(first[name].defaultAcl, rule.defaultAcl) << name;
        }
    }
    expectDependencyOfRootOrUser("runtime");
    EXPECT_EQ(elevations().empty(), account == rootAccount) << log();
    const std::size_t earlierElevations = elevations().size();

    ASSERT_EQ(start(account), 0) << log();

    EXPECT_EQ(elevations().size(), earlierElevations) << log();
    for (const auto& [name, snapshot] : first) {
        const Snapshot now = snapshotOf(dataFolder / name);
        // Every start writes its log and state files there: only the rule must hold still.
        if (name.empty() || name == "cache")
            EXPECT_EQ(std::make_pair(now.mode, now.defaultAcl), std::make_pair(snapshot.mode, snapshot.defaultAcl))
                << name;
        else
            EXPECT_EQ(now, snapshot) << name;
    }
}

// A plain start closes nothing that others could have written: the
// dependency stays open, and so untrusted, until an install replaces it.
TEST_F(SharedDataFolderTest, AStartLeavesWhatOthersCouldWriteOpen)
{
    place(dataFolder / "dependencies/runtime/lib", rootAccount, 0777, std::nullopt);
    place(dataFolder / runtimeFile, rootAccount, 0644, "runtime");
    place(dataFolder / runtimeMarker, rootAccount, 0666, "runtime-1.zip");
    place(dataFolder / "Tess.core_64", rootAccount, 0666, engineFile(65536));

    ASSERT_EQ(start(rootAccount), 0) << log();

    EXPECT_EQ(statusOf(dataFolder / "dependencies/runtime/lib").st_mode & 07777, 0777u);
    EXPECT_EQ(statusOf(dataFolder / runtimeMarker).st_mode & 07777, 0666u);
    EXPECT_EQ(statusOf(dataFolder / "Tess.core_64").st_mode & 07777, 0666u);
    EXPECT_TRUE(contains(log(), "left as they are: other users may have written it")) << log();
}

INSTANTIATE_TEST_SUITE_P(Accounts, EarlierLayoutTest, testing::Values(rootAccount, user),
    [](const testing::TestParamInfo<unsigned>& info) { return info.param == rootAccount ? "root" : "user"; });

} // namespace
