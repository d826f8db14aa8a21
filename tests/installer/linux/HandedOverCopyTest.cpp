// Users of one machine who start the program they downloaded, each from a
// copy of their own, with the self-update: the installed copy changes hands
// once, to root, and is root's from then on, so later starts ask for no
// rights; a newer copy replaces root's and an older one leaves it, offline
// media too; a name that another account keeps taking beside it never costs
// a start rights; and what another account renames over the started copy's
// name never becomes the installed copy.

#include "installer/linux/SharedDataFolder.h"
#include "support/ScriptedHttpServer.h"

#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

const std::vector<std::string> selfUpdatingArguments { "--quiet", "uninstall", "--plugins", "verb" };

// A quiet start from a copy other than the installed one ends once that copy is in place.
constexpr int handedOver = 2;

struct Start {
    unsigned account;
    // How far the started copy's version lies above the build's.
    std::uint32_t above;
    // Whether this start may ask for rights at all.
    bool mayAsk;
    // Whether the installed copy must be root's after it; else root's or the starter's.
    bool rootsAfter;
    // Whether an offline payload lies beside the started copy.
    bool offline = false;
};

struct HandedOverCopyCase {
    const char* label;
    std::vector<Start> starts;
    // Whether another account holds "installer.old" and makes it its own again the moment it goes.
    bool oldCopyHeld;
    // The uses of the stand-in allowed over all starts.
    std::size_t elevations;
};

void PrintTo(const HandedOverCopyCase& c, std::ostream* out)
{
    *out << c.label;
}

std::string labelOf(const testing::TestParamInfo<HandedOverCopyCase>& info)
{
    return info.param.label;
}

class DownloadedCopiesTest : public SharedDataFolderTest {
protected:
    // The account's downloaded program: its own file outside the data folder,
    // stamped as given, with the release's offline payload beside it if asked.
    fs::path downloadedCopy(unsigned account, std::uint32_t above, bool offline = false)
    {
        const fs::path folder
            = root / "downloads" / std::to_string(account) / (std::to_string(above) + (offline ? "-offline" : ""));
        const fs::path copy = folder / fs::path(VLD_INSTALLER_EXECUTABLE).filename();
        if (fs::exists(copy))
            return copy;
        if (account == rootAccount && above == 0 && !offline) {
            linkProgram(VLD_INSTALLER_EXECUTABLE, copy);
            return copy;
        }
        writeProgram(copy, programStamped(above));
        std::vector<fs::path> entries { folder.parent_path(), folder, copy };
        if (offline) {
            writeZip(folder / "payload.dat", demoReleaseFiles());
            entries.push_back(folder / "payload.dat");
        }
        for (const fs::path& entry : entries)
            EXPECT_EQ(::chown(entry.c_str(), account, account), 0) << entry;
        return copy;
    }

    std::string programStamped(std::uint32_t above) const
    {
        return above == 0 ? programBytes(VLD_INSTALLER_EXECUTABLE)
                          : programWithVersion(VLD_INSTALLER_EXECUTABLE, buildVersion + above);
    }

    int startFrom(unsigned account, const fs::path& copy)
    {
        return account == rootAccount ? run(selfUpdatingArguments, copy)
                                      : runWithRights(account, selfUpdatingArguments, copy);
    }

    const std::uint32_t buildVersion = readVersionInfoStrings(VLD_INSTALLER_EXECUTABLE).version;
    const fs::path installedCopy = dataFolder / "Vostrelind Installer.exe";
};

class HandedOverCopyTest : public DownloadedCopiesTest, public testing::WithParamInterface<HandedOverCopyCase> {
protected:
    // The other account keeps a file of its own at the name and makes it again whenever it goes.
    void holdOldCopy()
    {
        const fs::path held = dataFolder / "installer.old";
        place(held, other, 0644, "another account's program");
        ASSERT_EQ(
            watchAsOther({ "remake", dataFolder.string(), held.filename().string(), "another account's program" }),
            "armed");
    }
};

TEST_P(HandedOverCopyTest, ChangesHandsOnceAndKeepsTheNewest)
{
    const HandedOverCopyCase& c = GetParam();
    // No newer installer is served: the copies started are all there is.
    rootStartedFirst();
    if (c.oldCopyHeld)
        holdOldCopy();
    if (HasFatalFailure())
        return;

    std::vector<int> exitCodes;
    std::vector<std::size_t> asked;
    std::uint32_t newest = 0;
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
        const Start& s = c.starts[i];
        SCOPED_TRACE("start " + std::to_string(i + 1) + ", account " + std::to_string(s.account));
        const fs::path copy = downloadedCopy(s.account, s.above, s.offline);
        const std::size_t before = elevations().size();
        exitCodes.push_back(startFrom(s.account, copy));
        asked.push_back(elevations().size() - before);
        if (!s.mayAsk) {
            EXPECT_EQ(asked.back(), 0u) << log();
        }
        newest = std::max(newest, buildVersion + s.above);

        const struct stat status = statusOf(installedCopy);
        ASSERT_TRUE(S_ISREG(status.st_mode)) << log();
        EXPECT_EQ(readVersionInfoStrings(installedCopy).version, newest) << log();
        EXPECT_EQ(status.st_mode & 07777, 0755u);
        if (s.rootsAfter) {
            EXPECT_EQ(status.st_uid, rootAccount) << log();
        } else {
            EXPECT_TRUE(status.st_uid == rootAccount || status.st_uid == s.account) << status.st_uid;
        }
    }

    std::string uses;
    for (const std::string& line : elevations())
        uses += line + "\n";
    EXPECT_EQ(exitCodes, std::vector<int>(c.starts.size(), handedOver)) << log();
    EXPECT_LE(elevations().size(), c.elevations)
        << "rights asked for by each start:" << testing::PrintToString(asked) << "\n"
        << uses;
}

INSTANTIATE_TEST_SUITE_P(DownloadedCopies, HandedOverCopyTest,
    testing::Values(
        // The same program, downloaded by each user: once root's copy stands, nobody's start replaces it.
        HandedOverCopyCase { "sameProgramInTurn",
            { { user, 0, true, false }, { third, 0, true, true }, { user, 0, false, true }, { third, 0, false, true },
                { user, 0, false, true }, { third, 0, false, true } },
            false, 1 },
        HandedOverCopyCase { "newerOverRootsThenOlder",
            { { rootAccount, 0, false, true }, { user, 1, true, true }, { third, 0, false, true } }, false, 1 },
        // Every start replaces the user's own copy with a newer one and moves the old one aside.
        HandedOverCopyCase { "heldOldCopy",
            { { user, 1, false, false }, { user, 2, false, false }, { user, 3, false, false } }, true, 0 }),
    labelOf);

// Rows of their own, so that each set of starts of the large program ends within its time.
INSTANTIATE_TEST_SUITE_P(OfflineMedia, HandedOverCopyTest,
    testing::Values(
        // Offline media leaves the newer copy in place and starts it: nobody is asked again.
        HandedOverCopyCase { "olderOfflineAndNewerInTurn",
            { { user, 0, true, false, true }, { third, 1, true, true }, { user, 0, false, true, true },
                { third, 1, false, true }, { user, 0, false, true, true }, { third, 1, false, true } },
            false, 1 }),
    labelOf);

struct RenamedOverCase {
    const char* label;
    // Whether root's copy of the same program is installed before the start.
    bool rootsCopyBefore;
};

void PrintTo(const RenamedOverCase& c, std::ostream* out)
{
    *out << c.label;
}

// The user starts the program from a folder of another account's, which
// renames its own program, stamped newer, over the started copy's name once
// the start has begun: when the program asks for the current installer.
class RenamedOverTest : public DownloadedCopiesTest, public testing::WithParamInterface<RenamedOverCase> {
protected:
    void SetUp() override
    {
        DownloadedCopiesTest::SetUp();
        if (IsSkipped())
            return;
        place(othersFolder, other, 0755, std::nullopt);
        place(startedCopy, user, 0755, programStamped(0));
        place(othersProgram, other, 0755, programStamped(1));
    }

    const fs::path othersFolder = root / "others-downloads";
    const fs::path startedCopy = othersFolder / fs::path(VLD_INSTALLER_EXECUTABLE).filename();
    const fs::path othersProgram = othersFolder / "newer";
    std::atomic<int> renamed { -1 };
    ScriptedHttpServer renaming { [this](const RecordedRequest& request) {
        if (request.target == "/files/Vostrelind%20Installer.exe")
            renamed = actAs(other, { "/bin/mv", "-f", othersProgram.string(), startedCopy.string() });
        ScriptedReply reply;
        reply.statusLine = "HTTP/1.1 404 Not Found";
        return reply;
    } };
};

TEST_P(RenamedOverTest, TheInstalledCopyHoldsTheStartedProgram)
{
    rootStartedFirst();
    if (GetParam().rootsCopyBefore) {
        ASSERT_EQ(startFrom(rootAccount, downloadedCopy(rootAccount, 0)), handedOver) << log();
    }
    writeFile(dataFolder / "server.txt", renaming.baseUrl() + "\n");

    EXPECT_EQ(startFrom(user, startedCopy), handedOver) << log();

    ASSERT_EQ(renamed, 0) << "the other account's rename did not happen";
    // Programs are large: compared, not printed.
    EXPECT_TRUE(programBytes(startedCopy) == programStamped(1));
    EXPECT_EQ(readVersionInfoStrings(installedCopy).version, buildVersion) << log();
    EXPECT_TRUE(programBytes(installedCopy) == programStamped(0)) << log();
    EXPECT_EQ(statusOf(installedCopy).st_uid, GetParam().rootsCopyBefore ? rootAccount : user);
    EXPECT_TRUE(elevations().empty()) << log();
}

INSTANTIATE_TEST_SUITE_P(StartedCopies, RenamedOverTest,
    testing::Values(
        RenamedOverCase { "nothingInstalled", false }, RenamedOverCase { "rootsCopyOfTheSameProgram", true }),
    [](const testing::TestParamInfo<RenamedOverCase>& info) { return std::string(info.param.label); });

} // namespace
