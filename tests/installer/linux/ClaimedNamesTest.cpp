// Another account that watches the shared cache and takes a name of the
// user's install for a file of its own the moment a sign of it appears: the
// install still ends well and installs what it was asked to, from the copy it
// wrote, wherever that went.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// The release with blank space after the catalogue: unpacking it takes as
// long as a slow disk would make it, so that the other account wakes while
// the catalogue is still being written, not only after.
ZipEntries payloadWithLargeCatalogue()
{
    ZipEntries files = demoReleaseFiles();
    for (auto& [name, content] : files) {
        if (name == "index.json")
            content.append(std::size_t { 4 } << 20, ' ');
    }
    return files;
}

// Each install meets the race anew; one alone may come out either way.
constexpr int installs = 3;

struct ClaimedNameCase {
    const char* label;
    // From a copy with the offline payload beside it, else from the server.
    bool offline;
    // The other account acts when an entry whose name starts with this appears in the cache.
    const char* trigger;
    // What it then makes its own there, where that is free.
    const char* name;
};

void PrintTo(const ClaimedNameCase& c, std::ostream* out)
{
    *out << c.label;
}

class ClaimedNameTest : public SharedDataFolderTest, public testing::WithParamInterface<ClaimedNameCase> {
protected:
    void standBy(const ClaimedNameCase& c)
    {
        ASSERT_EQ(
            watchAsOther({ "claim", (dataFolder / "cache").string(), c.trigger, c.name, "another account's file" }),
            "armed");
    }

    // As before the first install: the other account's file is gone, and so is the plug-in.
    void freeTheName(const ClaimedNameCase& c)
    {
        const fs::path claimed = dataFolder / "cache" / c.name;
        struct stat status { };
        if (::lstat(claimed.c_str(), &status) == 0 && status.st_uid == other)
            fs::remove(claimed);
        fs::remove_all(vst3Folder / "Comp.vst3");
    }

    const fs::path offlineProgram = root / "download" / fs::path(VLD_INSTALLER_EXECUTABLE).filename();
};

TEST_P(ClaimedNameTest, TheInstallEndsWellWithThePlugin)
{
    const ClaimedNameCase& c = GetParam();
    if (c.offline) {
        linkProgram(VLD_INSTALLER_EXECUTABLE, offlineProgram);
        writeZip(offlineProgram.parent_path() / "payload.dat", payloadWithLargeCatalogue());
    }
    sharedFoldersAlone();
    pluginFolderOf(user);
    standBy(c);
    if (HasFatalFailure())
        return;

    for (int round = 1; round <= installs; ++round) {
        SCOPED_TRACE("install " + std::to_string(round));
        freeTheName(c);
        ASSERT_EQ(runWithRights(user, { "--skipUpdate", "--quiet", "install", "--plugins", "comp" },
                      c.offline ? offlineProgram : fs::path()),
            0)
            << log();
        EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), demoProductFile("Comp")) << log();
    }
}

INSTANTIATE_TEST_SUITE_P(ByAnotherAccount, ClaimedNameTest,
    testing::Values(
        // The payload's package is in place; its download's name is taken before the install reads it.
        ClaimedNameCase { "packageSideNameAfterTheDeploy", true, "comp-1.0.zip", "comp-1.0.zip.part" },
        ClaimedNameCase { "catalogueDuringTheDeploy", true, ".index.json.", "index.json" },
        // The download's own file appears under a fresh name before it goes to ".part".
        ClaimedNameCase { "packageDuringTheDownload", false, ".comp-1.0.zip.part.", "comp-1.0.zip" },
        ClaimedNameCase { "catalogueDuringTheDownload", false, ".index.json.part.", "index.json" }),
    [](const testing::TestParamInfo<ClaimedNameCase>& info) { return std::string(info.param.label); });

} // namespace
