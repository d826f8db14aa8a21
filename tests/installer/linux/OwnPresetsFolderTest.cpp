// The presets folder in a user's documents is the user's own: an install
// that has root's client running makes it, and the folders above it, with
// the user's rights alone, and leaves the mode that the user gave an existing
// one as it is, so that the user keeps saving presets there and nobody else
// reads them where the user closed the folder.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

struct OwnPresetsCase {
    const char* label;
    // The mode of the presets folder that the user made before the install, if any.
    std::optional<unsigned> existingMode;
};

void PrintTo(const OwnPresetsCase& c, std::ostream* out)
{
    *out << c.label;
}

class OwnPresetsFolderTest : public SharedDataFolderTest, public testing::WithParamInterface<OwnPresetsCase> {
protected:
    void SetUp() override
    {
        SharedDataFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        place(home, user, 0755, std::nullopt);
        place(home / ".config", user, 0755, std::nullopt);
        place(home / ".config/user-dirs.dirs", user, 0644, "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        place(home / "Documents", user, 0755, std::nullopt);
    }

    // The user's install of Comp, with the documents folder of the user's own home.
    int installWithDocuments()
    {
        auto variables = rightsVariables(elevationFolder);
        variables["HOME"] = home.string();
        variables["XDG_CONFIG_HOME"] = (home / ".config").string();
        variables["XDG_DATA_HOME"] = (home / ".local/share").string();
        return runAs(user, { "--skipUpdate", "--quiet", "install", "--plugins", "comp" }, variables);
    }

    const fs::path home = root / "users" / std::to_string(user);
    const fs::path presets = home / "Documents/Vostrelind/presets";
};

TEST_P(OwnPresetsFolderTest, StaysTheUsersWithTheModeTheUserGaveIt)
{
    const OwnPresetsCase& c = GetParam();
    if (c.existingMode) {
        place(presets.parent_path(), user, 0755, std::nullopt);
        place(presets, user, *c.existingMode, std::nullopt);
    }

    ASSERT_EQ(installWithDocuments(), 0) << log();

    EXPECT_EQ(elevations().size(), 1u) << log();
    for (const fs::path& folder : { presets, presets.parent_path(), presets.parent_path().parent_path() })
        EXPECT_EQ(statusOf(folder).st_uid, user) << folder << log();
    if (c.existingMode) {
        EXPECT_EQ(statusOf(presets).st_mode & 07777, *c.existingMode);
    }
    const fs::path saved = presets / "Mine.preset";
    EXPECT_EQ(actAs(user, { "/bin/sh", "-c", "printf mine > \"$1\"", "sh", saved.string() }), 0);
    EXPECT_EQ(readFile(saved), "mine");
}

INSTANTIATE_TEST_SUITE_P(InTheDocuments, OwnPresetsFolderTest,
    testing::Values(OwnPresetsCase { "madeByTheInstall", std::nullopt }, OwnPresetsCase { "privateFolder", 0700u }),
    [](const testing::TestParamInfo<OwnPresetsCase>& info) { return std::string(info.param.label); });

} // namespace
