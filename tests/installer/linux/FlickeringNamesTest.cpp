// Another account that makes names of the user's install in the shared cache
// come and go as fast as it can, with a file of its own: whether the name is
// there when the install writes it and whether it is there a moment later
// are two different answers. Every install still ends well and installs what
// it was asked to, from the copy it wrote, wherever that went.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Each install meets the race anew, the second one with the first one's copies in place.
constexpr int installs = 2;

struct FlickeringNameCase {
    const char* label;
    // From a copy with the offline payload beside it, else from the server.
    bool offline;
    // What follows each file name of the release to make a name that comes and goes.
    const char* suffix;
};

void PrintTo(const FlickeringNameCase& c, std::ostream* out)
{
    *out << c.label;
}

class FlickeringNameTest : public SharedDataFolderTest, public testing::WithParamInterface<FlickeringNameCase> {
protected:
    // The catalogue's and every package's name in the cache, with the suffix.
    void flicker(const FlickeringNameCase& c)
    {
        std::vector<std::string> arguments { "flicker", (dataFolder / "cache").string() };
        for (const auto& [name, content] : demoReleaseFiles())
            arguments.push_back(name + c.suffix);
        ASSERT_EQ(watchAsOther(arguments), "armed");
    }

    const fs::path offlineProgram = root / "download" / fs::path(VLD_INSTALLER_EXECUTABLE).filename();
};

TEST_P(FlickeringNameTest, EveryInstallEndsWellWithThePlugin)
{
    const FlickeringNameCase& c = GetParam();
    if (c.offline) {
        linkProgram(VLD_INSTALLER_EXECUTABLE, offlineProgram);
        writeZip(offlineProgram.parent_path() / "payload.dat", demoReleaseFiles());
    }
    sharedFoldersAlone();
    pluginFolderOf(user);
    flicker(c);
    if (HasFatalFailure())
        return;

    for (int round = 1; round <= installs; ++round) {
        SCOPED_TRACE("install " + std::to_string(round));
        fs::remove_all(vst3Folder / "Comp.vst3");
        ASSERT_EQ(runWithRights(user, { "--skipUpdate", "--quiet", "install", "--plugins", "comp" },
                      c.offline ? offlineProgram : fs::path()),
            0)
            << log();
        EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), demoProductFile("Comp")) << log();
    }
}

INSTANTIATE_TEST_SUITE_P(ByAnotherAccount, FlickeringNameTest,
    testing::Values(FlickeringNameCase { "downloadsDuringTheInstall", false, "" },
        FlickeringNameCase { "partsDuringTheInstall", false, ".part" },
        FlickeringNameCase { "sideFilesDuringTheDeploy", true, ".meta" }),
    [](const testing::TestParamInfo<FlickeringNameCase>& info) { return std::string(info.param.label); });

} // namespace

namespace {

// How many first installs meet the other account's file at the product's
// presets folder: the name is free at some of root's looks and taken at others.
constexpr int firstInstalls = 12;

class FlickeringPresetsFolderTest : public SharedDataFolderTest { };

// Root's client makes the folder under a name of its own and puts it in place
// in one step, so that the folder at the name is root's, whatever comes and
// goes there, and every install ends well.
TEST_F(FlickeringPresetsFolderTest, EveryFirstInstallEndsWithRootsFolder)
{
    serveCompWithPresets();
    sharedFoldersAlone();
    place(dataFolder / "presets/user", rootAccount, 01777, std::nullopt);

    for (int round = 1; round <= firstInstalls; ++round) {
        SCOPED_TRACE("install " + std::to_string(round));
        // The name free again, and the other account back at it.
        stopWatching();
        for (const char* name : { "presets/comp", "presets/.flicker-comp" })
            fs::remove_all(dataFolder / name);
        ASSERT_EQ(watchAsOther({ "flicker", (dataFolder / "presets").string(), "comp" }), "armed");

        ASSERT_EQ(install(user, "comp"), 0) << log();
        const fs::path folder = dataFolder / "presets/comp";
        EXPECT_EQ(statusOf(folder).st_uid, rootAccount) << log();
        EXPECT_EQ(statusOf(folder).st_mode & (S_IFMT | 07777), S_IFDIR | 01777u);
        EXPECT_EQ(readFile(folder / "Factory Presets/Warm.preset"), "warm") << log();
    }
}

} // namespace
