// A user's earlier data folder of its own is merged into the shared one at
// the user's start, by root's client where any of it needs root's rights.
// What the merge adds is the user's, readable by the user as before; it adds
// nothing to a folder that another account holds nor to installed code, and
// what it leaves out stays in the earlier folder.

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
    EXPECT_TRUE(fs::exists(dataFolder / "presets/rootprod/Mine.preset")) << log();
    EXPECT_TRUE(fs::is_empty(dataFolder / "presets/newprod")) << log();
    EXPECT_EQ(statusOf(dataFolder / "presets/newprod").st_uid, other);
    EXPECT_EQ(readFile(earlier / "presets/newprod/Held.preset"), "held");

    EXPECT_EQ(trustedTree(dataFolder / "dependencies/runtime"), dependency) << log();
    EXPECT_EQ(trustedTree(dataFolder / "Tess.core_64"), engine) << log();
    EXPECT_EQ(readFile(earlier / "dependencies/runtime/lib/extra.so"), "the user's earlier library");
    EXPECT_EQ(readFile(earlier / "Tess.core_64/voices.dat"), "the user's earlier voices");
}

} // namespace
