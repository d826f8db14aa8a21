// Names in the shared data folder that another account takes for entries of
// its own, before each of a user's runs wherever the name is free: they cost
// the user rights once at most, in the first run, never end every run, and
// never keep a newer self-update out.

#include "installer/linux/SharedDataFolder.h"

#include "sdk/common/system/VersionFixtures.h"

#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

const std::vector<std::string> startArguments { "--skipUpdate", "--quiet", "uninstall", "--plugins", "verb" };

// What the machine holds before the user's first run.
enum class Machine {
    // Root's start made the data folder and the folders all users write in.
    rootStarted,
    // The data folder alone, as a start has made it before it makes the folders in it.
    dataFolderAlone,
    // The data folder with the folders all users write in, as a start makes them, and nothing in them.
    sharedFoldersAlone,
    // Root installed Comp from a release whose engine is a folder of files.
    rootInstalledFolderEngine,
};

enum class UserRun {
    // A start with the self-update, from the installed copy where root or the
    // user put one there, as a launcher starts it, and else from the user's own.
    selfUpdatingStart,
    start,
    // A start from a copy with an offline payload beside it.
    offlineStart,
    // An install of Comp into the user's own plug-in folder from that copy.
    offlineInstall,
    compInstall,
    // An install of Verb into the user's own plug-in folder, with a stand-in
    // for pkexec that records its use and refuses.
    verbInstallWithoutRights,
};

// An entry that another account makes where the name is free: a folder, a
// file with the content, or a program stamped with the version.
struct Claim {
    const char* name;
    unsigned mode;
    std::optional<std::string> content;
    std::uint32_t stampedVersion = 0;
};

constexpr std::uint32_t farHigherVersion = 200u << 16;

struct TakenNameCase {
    const char* label;
    Machine machine;
    std::vector<Claim> claims;
    UserRun run;
    // One for each run of the user.
    std::vector<int> exitCodes;
    // The uses of the stand-in allowed over all runs, all in the first.
    std::size_t elevations;
    // What is root's or the user's in the end; after a self-update, the newer program.
    const char* entry;
};

void PrintTo(const TakenNameCase& c, std::ostream* out)
{
    *out << c.label;
}

class TakenNameTest : public SharedDataFolderTest, public testing::WithParamInterface<TakenNameCase> {
protected:
    void SetUp() override
    {
        SharedDataFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        place(intruder, other, 0700, std::nullopt);
    }

    void prepare(Machine machine, UserRun kind)
    {
        if (kind == UserRun::selfUpdatingStart)
            served["/files/Vostrelind%20Installer.exe"] = programWithVersion(VLD_INSTALLER_EXECUTABLE, newerVersion);
        if (kind == UserRun::offlineStart || kind == UserRun::offlineInstall) {
            linkProgram(VLD_INSTALLER_EXECUTABLE, offlineProgram);
            writeZip(offlineProgram.parent_path() / "payload.dat", demoReleaseFiles());
        }
        if (kind == UserRun::compInstall || kind == UserRun::offlineInstall
            || kind == UserRun::verbInstallWithoutRights)
            pluginFolderOf(user);
        switch (machine) {
        case Machine::rootStarted:
            rootStartedFirst();
            break;
        case Machine::dataFolderAlone:
            place(dataFolder, rootAccount, 01777, std::nullopt);
            break;
        case Machine::sharedFoldersAlone:
            sharedFoldersAlone();
            break;
        case Machine::rootInstalledFolderEngine:
            served["/files/releases/core-1.0.0.zip"] = zipBytes(
                { { "Tess.core_64/Tess.so", engineFile(65536) }, { "Tess.core_64/resources/voices.dat", "voices" } });
            ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();
            break;
        }
    }

    static std::string bytesOf(const Claim& entry)
    {
        return entry.stampedVersion != 0 ? makeStampedElfFile("Vostrelind Installer", entry.stampedVersion)
                                         : entry.content.value_or("");
    }

    // As the other account, which may take a free name in the sticky
    // folders but can neither replace nor move the user's or root's entries.
    // Whether it took the name.
    bool claim(const Claim& entry)
    {
        const fs::path staged = intruder / "staged";
        fs::remove_all(staged);
        if (entry.stampedVersion != 0)
            place(staged, other, entry.mode, bytesOf(entry));
        else
            place(staged, other, entry.mode, entry.content);
        return actAs(other, { "/usr/bin/mv", "-f", "-T", staged.string(), (dataFolder / entry.name).string() }) == 0;
    }

    int runOnce(UserRun kind)
    {
        switch (kind) {
        case UserRun::selfUpdatingStart:
            return runWithRights(user, { "--quiet", "uninstall", "--plugins", "verb" }, startedCopy());
        case UserRun::start:
            return start(user);
        case UserRun::offlineStart:
            return runWithRights(user, startArguments, offlineProgram);
        case UserRun::offlineInstall:
            return runWithRights(user, { "--skipUpdate", "--quiet", "install", "--plugins", "comp" }, offlineProgram);
        case UserRun::compInstall:
            return install(user, "comp");
        case UserRun::verbInstallWithoutRights:
            return runAs(
                user, { "--skipUpdate", "--quiet", "install", "--plugins", "verb" }, rightsVariables(refusalFolder));
        }
        return -1;
    }

    fs::path startedCopy() const
    {
        struct stat status { };
        if (::lstat(installedCopy.c_str(), &status) == 0 && S_ISREG(status.st_mode)
            && (status.st_uid == user || status.st_uid == rootAccount))
            return installedCopy;
        return {};
    }

    const std::uint32_t newerVersion = readVersionInfoStrings(VLD_INSTALLER_EXECUTABLE).version + 1;
    const fs::path installedCopy = dataFolder / "Vostrelind Installer.exe";
    const fs::path offlineProgram = root / "download" / fs::path(VLD_INSTALLER_EXECUTABLE).filename();
    const fs::path intruder = root / "intruder";
};

TEST_P(TakenNameTest, CostsTheUserRightsOnceAtMostAndNoRun)
{
    const TakenNameCase& c = GetParam();
    prepare(c.machine, c.run);
    if (HasFatalFailure())
        return;

    std::vector<int> exitCodes;
    std::vector<std::size_t> elevationsAfter;
    for (std::size_t i = 0; i < c.exitCodes.size(); ++i) {
        // Every name is free before the first run.
        for (const Claim& entry : c.claims)
            ASSERT_TRUE(claim(entry) || i > 0) << entry.name;
        exitCodes.push_back(runOnce(c.run));
        elevationsAfter.push_back(elevations().size());
        // The previous copy kept aside is the user's or root's, never a copy of the other account's.
        const fs::path kept = dataFolder / "installer.old";
        if (fs::exists(kept) && statusOf(kept).st_uid != other) {
            for (const Claim& entry : c.claims)
                EXPECT_NE(readFile(kept), bytesOf(entry)) << entry.name;
        }
    }

    std::string uses;
    for (const std::string& line : elevations())
        uses += line + "\n";
    EXPECT_EQ(exitCodes, c.exitCodes) << log();
    EXPECT_LE(elevationsAfter.back(), c.elevations) << uses << log();
    EXPECT_EQ(elevationsAfter.back(), elevationsAfter.front()) << "rights asked for after the first run:\n" << uses;
    expectOfRootOrUser(dataFolder / c.entry);
    if (c.run == UserRun::selfUpdatingStart) {
        EXPECT_EQ(readVersionInfoStrings(dataFolder / c.entry).version, newerVersion) << log();
    }
}

// A self-update: the first start from the user's copy puts the newer one in
// place and ends with 2, the next ones start the installed copy.
const std::vector<int> updatedThenStarted { 2, 0, 0 };

INSTANTIATE_TEST_SUITE_P(ByAnotherAccount, TakenNameTest,
    testing::Values(TakenNameCase { "updateDownload", Machine::rootStarted,
                        { { "installer.update.part", 0644, "another account's bytes" } }, UserRun::selfUpdatingStart,
                        updatedThenStarted, 1, "Vostrelind Installer.exe" },
        TakenNameCase { "updateValidators", Machine::rootStarted,
            { { "installer.update.meta", 0644, "\"another account's tag\"\n" } }, UserRun::selfUpdatingStart,
            updatedThenStarted, 1, "Vostrelind Installer.exe" },
        TakenNameCase { "installedCopy", Machine::rootStarted,
            { { "Vostrelind Installer.exe", 0755, "another account's program" } }, UserRun::selfUpdatingStart,
            updatedThenStarted, 1, "Vostrelind Installer.exe" },
        TakenNameCase { "installedCopyFolder", Machine::rootStarted,
            { { "Vostrelind Installer.exe", 0755, std::nullopt } }, UserRun::selfUpdatingStart, updatedThenStarted, 1,
            "Vostrelind Installer.exe" },
        TakenNameCase { "farHigherCopyOfTheEarlierSpelling", Machine::rootStarted,
            { { "vostreLind Installer.exe", 0755, std::nullopt, farHigherVersion } }, UserRun::selfUpdatingStart,
            updatedThenStarted, 1, "Vostrelind Installer.exe" },
        TakenNameCase { "farHigherInstalledCopy", Machine::rootStarted,
            { { "Vostrelind Installer.exe", 0755, std::nullopt, farHigherVersion } }, UserRun::selfUpdatingStart,
            updatedThenStarted, 1, "Vostrelind Installer.exe" },
        TakenNameCase { "cache", Machine::dataFolderAlone, { { "cache", 0755, std::nullopt } }, UserRun::start,
            { 0, 0, 0 }, 1, "cache" },
        TakenNameCase { "cacheOffline", Machine::dataFolderAlone, { { "cache", 0755, std::nullopt } },
            UserRun::offlineStart, { 0, 0, 0 }, 1, "cache" },
        TakenNameCase { "catalogueOfTheOfflinePayload", Machine::sharedFoldersAlone,
            { { "cache/index.json", 0644, R"({"releases": []})" } }, UserRun::offlineInstall, { 0, 0, 0 }, 1, "cache" },
        TakenNameCase { "sideFileOfAPayloadPackage", Machine::sharedFoldersAlone,
            { { "cache/comp-1.0.zip.meta", 0644, "\"another account's tag\"\n" } }, UserRun::offlineInstall,
            { 0, 0, 0 }, 1, "cache" },
        // A data folder of an earlier start, without the folder: root's start makes it with the others.
        TakenNameCase { "userPresets", Machine::sharedFoldersAlone, { { "presets/user", 0755, std::nullopt } },
            UserRun::compInstall, { 0, 0, 0 }, 1, "presets/user" },
        // Nothing taken: root's current engine of many files must not make a user's install ask for rights.
        TakenNameCase { "ownPluginBesideAnEngineFolder", Machine::rootInstalledFolderEngine, {},
            UserRun::verbInstallWithoutRights, { 0 }, 0, "Tess.core_64" }),
    [](const testing::TestParamInfo<TakenNameCase>& info) { return std::string(info.param.label); });

} // namespace
