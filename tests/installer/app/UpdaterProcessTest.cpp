// The self-updater in real processes: two builds of one small program that
// differ only in their version stamp update each other through the data
// folder of the test's temporary root and a loopback server.

#include "installer/support/PackageFixtures.h"
#include "support/ChildProcess.h"
#include "support/ScriptedHttpServer.h"

#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Holds the two probe builds, the older and the one stamped one version newer.
const fs::path helpers = VLD_TEST_HELPERS_DIR;

// The programs are large: read in blocks, not character by character.
std::string contentOf(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    // The string is sized from the file first, then filled by a single read.
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

class UpdaterProcessTest : public testing::Test {
protected:
    UpdaterProcessTest()
    {
        fs::remove_all(dataFolder);
        fs::create_directories(dataFolder);
        // Each test starts with an empty data folder that holds only the server's base URL and a
        // newline.
        writeFile(dataFolder / "server.txt", server.baseUrl() + "\n");
    }

    // The lines of the runs so far, sorted: a relaunched copy may write before the one that started it.
    std::vector<std::string> runs(std::size_t expected) const
    {
        std::vector<std::string> lines;
        // Rereads the whole file up to 2000 times, 10 ms apart (about 20 seconds); if too few
        // lines ever come, it returns what it has and the comparison fails instead of hanging.
        for (int i = 0; i < 2000; ++i) {
            lines.clear();
            std::ifstream in((dataFolder / "probe-runs.txt").string());
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Sorted so the order in which processes wrote does not matter.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    bool logHas(const std::string& text) const
    {
        return contentOf(dataFolder / "vostreLind.log").find(text) != std::string::npos;
    }

    void install(const fs::path& program)
    {
        // Replaces any copy already there, and 0755 makes it runnable.
        fs::copy_file(program, installed, fs::copy_option::overwrite_if_exists);
        fs::permissions(installed, fs::perms(0755));
    }

    // Every run passes the same arguments and waits for the process to exit, returning its exit
    // code.
    int run(const fs::path& program) { return waitForExit(startProgram(program.string(), { "--plugins", "comp" })); }

    // Empty until a test sets it; while empty, the download of the installer gets 404.
    std::optional<std::string> served;
    ScriptedHttpServer server { [this](const RecordedRequest& request) {
        ScriptedReply reply;
        if (request.target == "/files/Vostrelind%20Installer.exe" && served)
            reply.body = *served;
        else
            reply.statusLine = "HTTP/1.1 404 Not Found";
        return reply;
    } };
    const fs::path dataFolder = PathLayout::get().dataFolder;
    const fs::path installed = PathLayout::get().installerExePath();
    const fs::path older = helpers / "updater_probe";
    const fs::path newer = helpers / "updater_probe_next";
    // Versions as text, in the form that begins each line written by a run.
    const std::string olderVersion = std::to_string(readVersionInfoStrings(older).version);
    const std::string newerVersion = std::to_string(readVersionInfoStrings(newer).version);
};

TEST_F(UpdaterProcessTest, BuildsDifferOnlyInTheirVersion)
{
    EXPECT_EQ(readVersionInfoStrings(newer).version, readVersionInfoStrings(older).version + 1);
    EXPECT_EQ(readVersionInfoStrings(newer).productName, readVersionInfoStrings(older).productName);
}

TEST_F(UpdaterProcessTest, OlderInstalledCopyUpdatesItselfFromTheWebAndRelaunches)
{
    install(older);
    served = contentOf(newer);

    // Exit code 2 after the older copy updates itself and starts the newer one.
    EXPECT_EQ(run(installed), 2);

    // The relaunched copy gets "--skipUpdate" added to the original arguments, so it does not try
    // to update again.
    EXPECT_EQ(runs(2),
        (std::vector<std::string> {
            olderVersion + " updated --plugins comp", newerVersion + " continued --plugins comp --skipUpdate" }));
    EXPECT_EQ(contentOf(installed), contentOf(newer));
    // The replaced copy is kept in the data folder, and the new copy keeps the 0755 mode.
    EXPECT_EQ(contentOf(dataFolder / "installer.old"), contentOf(older));
    EXPECT_EQ(static_cast<unsigned>(fs::status(installed).permissions()) & 0777u, 0755u);
}

TEST_F(UpdaterProcessTest, EqualWebVersionIsIgnored)
{
    install(older);
    served = contentOf(older);

    // The same version is not an update: exit 0, one line, and no old copy is kept.
    EXPECT_EQ(run(installed), 0);

    EXPECT_EQ(runs(1), std::vector<std::string> { olderVersion + " continued --plugins comp" });
    EXPECT_TRUE(logHas("Ignoring web version since it seems older"));
    EXPECT_FALSE(fs::exists(dataFolder / "installer.old"));
}

TEST_F(UpdaterProcessTest, CopyRunFromElsewhereInstallsItselfAndRelaunches)
{
    // Started from the helpers folder rather than the installed path, the program copies itself
    // there and relaunches.
    EXPECT_EQ(run(older), 2);

    // Both lines start with the same version, so after sorting "continued" comes before "updated".
    EXPECT_EQ(runs(2),
        (std::vector<std::string> {
            olderVersion + " continued --plugins comp --skipUpdate", olderVersion + " updated --plugins comp" }));
    EXPECT_EQ(contentOf(installed), contentOf(older));
    EXPECT_TRUE(logHas("Not launched from vostreLind folder"));
}

} // namespace
