// Two users of one machine who install in turn, from the release's server or
// from an offline payload beside the program, with root's rights only where
// the plug-in folder needs them: every install works and asks once at most,
// root's engine and dependency stay as they are once root put them there, and
// nobody's saved presets or downloads get lost, whoever made the folder that
// all users save their presets in.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr unsigned secondUser = third;
const fs::path engineName = "Tess.core_64";
const fs::path dependencyName = "dependencies/runtime";

enum class Source { server, offlinePayload };

std::string nameOf(Source source)
{
    return source == Source::server ? "server" : "offlinePayload";
}

void PrintTo(Source source, std::ostream* out)
{
    *out << nameOf(source);
}

// A file as found: its path and owner.
using OwnedFile = std::pair<fs::path, uid_t>;

class InTurnTest : public SharedDataFolderTest {
protected:
    void offerOfflinePayload()
    {
        linkProgram(VLD_INSTALLER_EXECUTABLE, offlineProgram);
        writeZip(offlineProgram.parent_path() / "payload.dat", demoReleaseFiles());
    }

    int installAs(unsigned account, Source source, const std::string& products = "comp,verb")
    {
        return runWithRights(account, { "--skipUpdate", "--quiet", "install", "--plugins", products },
            source == Source::offlinePayload ? offlineProgram : fs::path());
    }

    // What a host program of the user saves where the user's presets go.
    fs::path savePreset(unsigned account, const std::string& name)
    {
        const fs::path preset = userPresets / (name + ".preset");
        EXPECT_EQ(actAs(account, { "/bin/sh", "-c", "printf %s \"$2\" > \"$1\"", "sh", preset.string(), name }), 0)
            << preset;
        return preset;
    }

    // Every file of a user in the shared cache and in that user's own download folder.
    std::set<OwnedFile> usersDownloads()
    {
        std::set<OwnedFile> found;
        for (const fs::path& folder :
            { dataFolder / "cache", privateDownloadsOf(user), privateDownloadsOf(secondUser) }) {
            if (!fs::is_directory(folder))
                continue;
            for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
                const struct stat status = statusOf(entry->path());
                if (S_ISREG(status.st_mode) && (status.st_uid == user || status.st_uid == secondUser))
                    found.emplace(entry->path(), status.st_uid);
            }
        }
        return found;
    }

    const fs::path userPresets = dataFolder / "presets/user";
    const fs::path offlineProgram = root / "download" / fs::path(VLD_INSTALLER_EXECUTABLE).filename();
};

class UsersInTurnTest : public InTurnTest, public testing::WithParamInterface<Source> { };

TEST_P(UsersInTurnTest, EveryInstallWorksAndLosesNobodysFiles)
{
    if (GetParam() == Source::offlinePayload)
        offerOfflinePayload();
    std::map<fs::path, std::string> savedPresets;
    std::set<OwnedFile> downloads;
    // Root's engine and dependency, as the first round left them.
    std::map<fs::path, ino_t> rootsCode;
    for (int round = 1; round <= 5; ++round) {
        for (const unsigned account : { user, secondUser }) {
            SCOPED_TRACE("round " + std::to_string(round) + ", account " + std::to_string(account));
            const std::size_t asked = elevations().size();
            EXPECT_EQ(installAs(account, GetParam()), 0) << log();
            EXPECT_LE(elevations().size() - asked, 1u) << log();
            for (const auto& [code, inode] : rootsCode) {
                EXPECT_EQ(statusOf(dataFolder / code).st_ino, inode) << code << " was put down anew";
                EXPECT_EQ(statusOf(dataFolder / code).st_uid, rootAccount) << code;
            }
            const std::string name = std::to_string(account) + "-" + std::to_string(round);
            savedPresets[savePreset(account, name)] = name;
            const std::set<OwnedFile> now = usersDownloads();
            downloads.insert(now.begin(), now.end());
        }
        if (round == 1) {
            for (const fs::path& code : { engineName, dependencyName }) {
                EXPECT_EQ(statusOf(dataFolder / code).st_uid, rootAccount) << code << log();
                rootsCode[code] = statusOf(dataFolder / code).st_ino;
            }
        }
    }

    for (const auto& [preset, content] : savedPresets)
        EXPECT_EQ(readFile(preset), content) << log();
    const std::set<OwnedFile> left = usersDownloads();
    for (const OwnedFile& download : downloads)
        EXPECT_EQ(left.count(download), 1u) << download.first << " of " << download.second << " is gone" << log();
    expectDependencyOfRootOrUser("runtime");
}

INSTANTIATE_TEST_SUITE_P(TwoUsers, UsersInTurnTest, testing::Values(Source::server, Source::offlinePayload),
    [](const testing::TestParamInfo<Source>& info) { return nameOf(info.param); });

struct SharedPresetsCase {
    const char* label;
    // Who made the folder that all users save their presets in.
    unsigned maker;
    // Whose install comes next.
    unsigned installer;
};

void PrintTo(const SharedPresetsCase& c, std::ostream* out)
{
    *out << c.label;
}

class SharedPresetsTest : public InTurnTest, public testing::WithParamInterface<SharedPresetsCase> { };

// The folder is given back to all users in place: what each of them saved
// there stays, whoever made it and whoever installs.
TEST_P(SharedPresetsTest, BothUsersPresetsSurviveTheNextInstall)
{
    const SharedPresetsCase& c = GetParam();
    rootStartedFirst();
    pluginFolderOf(c.installer);
    place(userPresets, c.maker, 01777, std::nullopt);
    const fs::path first = savePreset(user, "first user's");
    const fs::path second = savePreset(secondUser, "second user's");

    EXPECT_EQ(installAs(c.installer, Source::server, "comp"), 0) << log();

    EXPECT_EQ(readFile(first), "first user's") << log();
    EXPECT_EQ(readFile(second), "second user's") << log();
    EXPECT_EQ(statusOf(userPresets).st_uid, rootAccount) << log();
    EXPECT_EQ(statusOf(userPresets).st_mode & 07777, 01777u);
}

INSTANTIATE_TEST_SUITE_P(MadeByAnother, SharedPresetsTest,
    testing::Values(SharedPresetsCase { "otherUserThenUser", secondUser, user },
        SharedPresetsCase { "otherAccountThenUser", other, user },
        SharedPresetsCase { "otherAccountThenSecondUser", other, secondUser }),
    [](const testing::TestParamInfo<SharedPresetsCase>& info) { return std::string(info.param.label); });

} // namespace
