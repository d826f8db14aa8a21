// A second user who keeps the program's cache elsewhere, through a link of
// that user's own at "vostrelind" or at its "downloads": once the first
// user's install holds the names of the shared cache, every install of the
// second user, from the server or offline, goes through the folder that the
// link leads to, and installs, asking for rights once at most.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr unsigned secondUser = third;

struct LinkedOwnFolderCase {
    const char* label;
    // The name below the second user's cache folder that is a link.
    const char* linked;
};

void PrintTo(const LinkedOwnFolderCase& c, std::ostream* out)
{
    *out << c.label;
}

class LinkedOwnFolderTest : public SharedDataFolderTest, public testing::WithParamInterface<LinkedOwnFolderCase> {
protected:
    // The second user's cache folder, its own, with the link of its own to
    // a folder of its own, as the user would have made them.
    void linkOwnFolder(const std::string& linked)
    {
        const fs::path runtime = runtimeFolderOf(secondUser);
        const fs::path cache = runtime / "cache";
        place(cache, secondUser, 0700, std::nullopt);
        if (linked != "vostrelind")
            place(cache / "vostrelind", secondUser, 0700, std::nullopt);
        place(keptElsewhere, secondUser, 0700, std::nullopt);
        const fs::path link = cache / linked;
        fs::create_directory_symlink(keptElsewhere, link);
        ASSERT_EQ(::lchown(link.c_str(), secondUser, secondUser), 0);
    }

    void offerOfflinePayload()
    {
        linkProgram(VLD_INSTALLER_EXECUTABLE, offlineProgram);
        writeZip(offlineProgram.parent_path() / "payload.dat", demoReleaseFiles());
    }

    // Whether a file of the second user's lies in the folder the link leads to.
    bool holdsSecondUsersFile() const
    {
        for (fs::recursive_directory_iterator entry(keptElsewhere), end; entry != end; ++entry) {
            const struct stat status = statusOf(entry->path());
            if (S_ISREG(status.st_mode) && status.st_uid == secondUser)
                return true;
        }
        return false;
    }

    const fs::path keptElsewhere = makeScratchFolder("kept-elsewhere") / "vostrelind";
    const fs::path offlineProgram = root / "download" / fs::path(VLD_INSTALLER_EXECUTABLE).filename();
    const fs::path plugin = vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so";
};

TEST_P(LinkedOwnFolderTest, EveryInstallOfTheSecondUserWorks)
{
    ASSERT_NO_FATAL_FAILURE(linkOwnFolder(GetParam().linked));
    offerOfflinePayload();
    ASSERT_EQ(install(user, "comp"), 0) << log();

    for (const bool offline : { false, true }) {
        SCOPED_TRACE(offline ? "offline" : "from the server");
        fs::remove_all(vst3Folder / "Comp.vst3");
        const std::size_t asked = elevations().size();
        EXPECT_EQ(runWithRights(secondUser, { "--skipUpdate", "--quiet", "install", "--plugins", "comp" },
                      offline ? offlineProgram : fs::path()),
            0)
            << log();
        EXPECT_EQ(readFile(plugin), demoProductFile("Comp")) << log();
        EXPECT_LE(elevations().size() - asked, 1u) << log();
    }
    EXPECT_TRUE(holdsSecondUsersFile()) << "nothing went through the link" << log();
}

INSTANTIATE_TEST_SUITE_P(SecondUser, LinkedOwnFolderTest,
    testing::Values(LinkedOwnFolderCase { "programFolderLink", "vostrelind" },
        LinkedOwnFolderCase { "downloadsLink", "vostrelind/downloads" }),
    [](const testing::TestParamInfo<LinkedOwnFolderCase>& info) { return std::string(info.param.label); });

} // namespace
