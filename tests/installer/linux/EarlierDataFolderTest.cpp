// A user's earlier data folder of its own is merged into the shared one at
// the user's start, with the user's own rights alone. What the merge adds is
// the user's, readable by the user as before; it adds nothing where the user
// may not add, nor to a folder that another account holds, nor to installed
// code, and what it leaves out stays in the earlier folder.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

const std::string enginePackage = "/files/releases/core-1.0.0.zip";

class EarlierDataFolderTest : public SharedDataFolderTest {
protected:
    void SetUp() override
    {
        SharedDataFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        served[enginePackage] = zipBytes({ { "Tess.core_64/Tess.so", engineFile(65536) } });
        for (const fs::path& folder : { dataHome.parent_path(), dataHome, earlier })
            place(folder, user, 0700, std::nullopt);
        for (const char* folder : { "presets", "presets/user", "presets/newprod", "presets/rootprod", "dependencies",
                 "dependencies/runtime", "dependencies/runtime/lib", "Tess.core_64" })
            place(earlier / folder, user, 0755, std::nullopt);
        for (const auto& [name, preset] : presets)
            place(earlier / name, user, preset.mode, preset.content);
        place(earlier / "dependencies/runtime/lib/extra.so", user, 0755, "the user's earlier library");
        place(earlier / "Tess.core_64/voices.dat", user, 0644, "the user's earlier voices");
    }

    // A start of the user's, whose local application data lie in the user's own folder.
    int userStart()
    {
        auto variables = rightsVariables(elevationFolder);
        variables["XDG_DATA_HOME"] = dataHome.string();
        return runAs(user, { "--skipUpdate", "--quiet", "uninstall", "--plugins", "verb" }, variables);
    }

    bool userReads(const fs::path& file)
    {
        return actAs(user, { "/usr/bin/test", "-r", file.string() }) == 0
            && actAs(user, { "/bin/cat", file.string() }) == 0;
    }

    struct Preset {
        unsigned mode;
        std::string content;
    };

    const fs::path dataHome = root / "home-of-the-user" / "share";
    const fs::path earlier = dataHome / "vostreLind";
    // Below the earlier folder: where the shared data folder has room, a folder
    // that another account holds, and a folder of root's that the user may not
    // write in, as an earlier version left it.
    const std::map<std::string, Preset> presets {
        { "presets/user/Open.preset", { 0644, "open" } },
        { "presets/user/Private.preset", { 0600, "private" } },
        { "presets/newprod/Held.preset", { 0600, "held" } },
        { "presets/rootprod/Mine.preset", { 0600, "mine" } },
    };
};

TEST_F(EarlierDataFolderTest, TheUserReadsEveryPresetAndNothingGoesToOthersOrIntoInstalledCode)
{
    ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();
    const std::map<std::string, std::string> dependency = trustedTree(dataFolder / "dependencies/runtime");
    const std::map<std::string, std::string> engine = trustedTree(dataFolder / "Tess.core_64");
    place(dataFolder / "presets/newprod", other, 0755, std::nullopt);
    place(dataFolder / "presets/rootprod", rootAccount, 0755, std::nullopt);

    ASSERT_EQ(userStart(), 0) << log();
    EXPECT_EQ(elevations().size(), 1u) << "root's client took no part" << log();

    for (const auto& [name, preset] : presets) {
        SCOPED_TRACE(name);
        const fs::path added = dataFolder / name;
        if (fs::exists(fs::symlink_status(added))) {
            EXPECT_EQ(statusOf(added).st_uid, user) << log();
            EXPECT_EQ(statusOf(added).st_mode & 022, 0u);
            EXPECT_TRUE(userReads(added));
            EXPECT_EQ(readFile(added), preset.content);
        } else {
            EXPECT_TRUE(userReads(earlier / name));
        }
    }
    EXPECT_FALSE(fs::exists(dataFolder / "presets/rootprod/Mine.preset")) << "the user may not add it there" << log();
    EXPECT_EQ(readFile(earlier / "presets/rootprod/Mine.preset"), "mine");
    EXPECT_TRUE(fs::is_empty(dataFolder / "presets/newprod")) << log();
    EXPECT_EQ(statusOf(dataFolder / "presets/newprod").st_uid, other);
    EXPECT_EQ(readFile(earlier / "presets/newprod/Held.preset"), "held");

    EXPECT_EQ(trustedTree(dataFolder / "dependencies/runtime"), dependency) << log();
    EXPECT_EQ(trustedTree(dataFolder / "Tess.core_64"), engine) << log();
    EXPECT_EQ(readFile(earlier / "dependencies/runtime/lib/extra.so"), "the user's earlier library");
    EXPECT_EQ(readFile(earlier / "Tess.core_64/voices.dat"), "the user's earlier voices");
}

// An entry placed below the earlier folder: a folder, or a file with its content.
struct Planted {
    const char* path;
    unsigned owner;
    unsigned mode;
    std::optional<std::string> content;
};

// What the user may not add where it belongs, or could not read, in the earlier folder.
struct LeftCase {
    const char* label;
    // Root installed Comp first, whose factory presets are root's; else root only started.
    bool factoryPresets;
    std::vector<Planted> planted;
};

void PrintTo(const LeftCase& left, std::ostream* out)
{
    *out << left.label;
}

class LeftInTheEarlierFolderTest : public EarlierDataFolderTest, public testing::WithParamInterface<LeftCase> {
protected:
    // The data folder's files that hold the text.
    std::vector<fs::path> holding(const std::string& text) const
    {
        std::vector<fs::path> found;
        for (fs::recursive_directory_iterator entry(dataFolder), end; entry != end; ++entry) {
            if (fs::is_regular_file(entry->symlink_status()) && readFile(entry->path()) == text)
                found.push_back(entry->path());
        }
        return found;
    }
};

// The merge has the user's rights alone: it never asks for more, adds nothing
// to the maker's presets and makes no copy of what was not the user's to
// read; what it leaves stays in the earlier folder, and costs no later start.
TEST_P(LeftInTheEarlierFolderTest, NoStartAsksAndNothingOfItReachesTheDataFolder)
{
    const LeftCase& c = GetParam();
    if (c.factoryPresets) {
        serveCompWithPresets();
        ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();
    } else {
        rootStartedFirst();
    }
    for (const Planted& entry : c.planted)
        place(earlier / entry.path, entry.owner, entry.mode, entry.content);

    for (int start = 0; start < 3; ++start)
        ASSERT_EQ(userStart(), 0) << log();
    EXPECT_EQ(elevations().size(), 0u) << log();
    for (const Planted& entry : c.planted) {
        if (!entry.content)
            continue;
        SCOPED_TRACE(entry.path);
        EXPECT_EQ(holding(*entry.content), std::vector<fs::path>()) << log();
        EXPECT_EQ(readFile(earlier / entry.path), *entry.content);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, LeftInTheEarlierFolderTest,
    testing::Values(
        LeftCase { "usersFactoryPresets", true,
            { { "presets/comp", user, 0755, std::nullopt },
                { "presets/comp/Factory Presets", user, 0755, std::nullopt },
                { "presets/comp/Factory Presets/Mine.preset", user, 0644, "the user's own factory preset" } } },
        // Moved in by the user, within a folder of its own.
        LeftCase { "anotherUsersPrivateFolder", false,
            { { "moved", user, 0755, std::nullopt }, { "moved/theirs", other, 0700, std::nullopt },
                { "moved/theirs/diary.txt", other, 0644, "another user's diary" } } },
        // As an earlier elevated run can leave them.
        LeftCase { "rootsPrivateFile", false,
            { { "cache", user, 0755, std::nullopt }, { "cache/left.dat", rootAccount, 0600, "root's file" } } },
        LeftCase { "rootsClosedFolder", false,
            { { "banks", user, 0755, std::nullopt }, { "banks/closed", rootAccount, 0700, std::nullopt },
                { "banks/closed/left.dat", rootAccount, 0644, "in root's closed folder" } } }),
    [](const testing::TestParamInfo<LeftCase>& info) { return std::string(info.param.label); });

} // namespace
