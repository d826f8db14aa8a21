// The code that every user's plug-ins load (the engine, one file or a folder
// of them, and the runtime dependency) is root's from the first install that
// asks for rights, even where the step that asks comes after theirs, and
// costs no more prompts: the user who installed first cannot change what
// every other account, root included, then runs. A copy that is the
// installing user's own, as earlier installs left it, becomes root's in that
// user's next install that asks.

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

const std::string enginePackage = "/files/releases/core-1.0.0.zip";

enum class Machine {
    // Only the server's address lies in the data folder, which is root's and
    // open to nobody: the user's start asks for rights to open it up.
    fresh,
    // The data folder with the folders all users write in, and nothing in
    // them: the plug-in step is the first that asks.
    sharedFoldersAlone,
    // The same, with the engine and the runtime as an earlier install of the
    // user's left them: the user's own, holding the package's very files.
    usersOwnCode,
};

struct RootsCodeCase {
    const char* label;
    Machine machine;
    // From a copy with the offline payload beside it, else from the server.
    bool offline;
    // The engine as a folder of files, else one file.
    bool folderEngine;
};

void PrintTo(const RootsCodeCase& c, std::ostream* out)
{
    *out << c.label;
}

class RootsCodeTest : public SharedDataFolderTest, public testing::WithParamInterface<RootsCodeCase> {
protected:
    void prepare(const RootsCodeCase& c)
    {
        if (c.folderEngine)
            served[enginePackage] = zipBytes(
                { { "Tess.core_64/Tess.so", engineFile(65536) }, { "Tess.core_64/resources/voices.dat", "voices" } });
        if (c.offline) {
            linkProgram(VLD_INSTALLER_EXECUTABLE, offlineProgram);
            writeZip(offlineProgram.parent_path() / "payload.dat", demoReleaseFiles());
        }
        if (c.machine != Machine::fresh)
            sharedFoldersAlone();
        if (c.machine == Machine::usersOwnCode) {
            place(dataFolder / "Tess.core_64", user, 0644, engineFile(65536));
            for (const char* folder : { "dependencies/runtime", "dependencies/runtime/lib" })
                place(dataFolder / folder, user, 0755, std::nullopt);
            place(dataFolder / runtimeFile, user, 0644, "runtime");
            place(dataFolder / runtimeMarker, user, 0644, "runtime-1.zip");
        }
    }

    // Every entry of the engine and of the runtime dependency, its marker included.
    std::vector<fs::path> installedCode()
    {
        std::vector<fs::path> entries { dataFolder / runtimeMarker };
        for (const fs::path& top : { dataFolder / "Tess.core_64", dataFolder / "dependencies/runtime" }) {
            entries.push_back(top);
            if (fs::is_directory(fs::symlink_status(top))) {
                for (fs::recursive_directory_iterator entry(top), end; entry != end; ++entry)
                    entries.push_back(entry->path());
            }
        }
        return entries;
    }

    const fs::path offlineProgram = root / "download" / fs::path(VLD_INSTALLER_EXECUTABLE).filename();
};

TEST_P(RootsCodeTest, IsRootsAfterOnePromptAndTheUserChangesNoneOfIt)
{
    const RootsCodeCase& c = GetParam();
    prepare(c);

    ASSERT_EQ(runWithRights(user, { "--skipUpdate", "--quiet", "install", "--plugins", "comp,verb" },
                  c.offline ? offlineProgram : fs::path()),
        0)
        << log();

    EXPECT_EQ(elevations().size(), 1u) << log();
    EXPECT_EQ(readFile(dataFolder / runtimeFile), "runtime") << log();
    const fs::path engine = dataFolder / (c.folderEngine ? "Tess.core_64/Tess.so" : "Tess.core_64");
    EXPECT_EQ(readFile(engine), engineFile(65536)) << log();
    for (const fs::path& entry : installedCode()) {
        EXPECT_EQ(statusOf(entry).st_uid, rootAccount) << entry << log();
        EXPECT_FALSE(mayWrite(user, entry)) << entry;
    }
}

INSTANTIATE_TEST_SUITE_P(FirstInstall, RootsCodeTest,
    testing::Values(RootsCodeCase { "onlineFolderEngine", Machine::fresh, false, true },
        RootsCodeCase { "offlineFileEngine", Machine::sharedFoldersAlone, true, false },
        RootsCodeCase { "usersOwnCodeBeforehand", Machine::usersOwnCode, false, false }),
    [](const testing::TestParamInfo<RootsCodeCase>& info) { return std::string(info.param.label); });

} // namespace
