// Another account holds a product's presets folder, which all accounts
// share, and exchanges it with a link of its own over and over while the
// user installs: every install gives the name back to all users all the
// same, and root changes nothing of the other account's, neither what the
// link leads to nor its folder once it has left the name.

#include "installer/linux/SharedDataFolder.h"
#include "support/PipedProcess.h"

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

constexpr int installs = 5;

class SwappedSharedFolderTest : public SharedDataFolderTest {
protected:
    void SetUp() override
    {
        SharedDataFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        place(root / "intruder", other, 0755, std::nullopt);
        place(elsewhere, other, 0777, std::nullopt);
        place(elsewhere / "own.preset", other, 0644, "another account's preset");
        serveCompWithPresets();
    }

    // The other account's folder that the link leads to, as relative name -> content.
    std::map<std::string, std::string> elsewhereTree() const
    {
        std::map<std::string, std::string> found;
        for (fs::recursive_directory_iterator entry(elsewhere), end; entry != end; ++entry)
            found[entry->path().lexically_relative(elsewhere).string()]
                = fs::is_regular_file(entry->symlink_status()) ? readFile(entry->path()) : "";
        return found;
    }

    const fs::path elsewhere = root / "intruder" / "elsewhere";
    const fs::path productFolder = dataFolder / "presets/comp";
};

TEST_F(SwappedSharedFolderTest, EveryInstallGivesTheNameBackAndChangesNothingOfTheOtherAccounts)
{
    rootStartedFirst();
    pluginFolderOf(user);
    PipedProcess intruder("/usr/bin/setpriv",
        asAccount(other,
            { programFor(testHelpers / "watching_intruder").string(), "exchange", productFolder.parent_path().string(),
                productFolder.filename().string(), elsewhere.string() }));

    std::vector<int> exitCodes;
    for (int i = 0; i < installs; ++i) {
        // The other account takes the name anew before each install.
        const bool given = i > 0 && statusOf(productFolder).st_uid == rootAccount;
        if (given)
            fs::remove_all(productFolder);
        if (i == 0 || given) {
            ASSERT_EQ(intruder.readLine(), "armed");
        }
        exitCodes.push_back(install(user, "comp"));
        const struct stat status = statusOf(productFolder);
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << "after install " << i;
        EXPECT_EQ(status.st_uid, rootAccount) << "after install " << i;
        EXPECT_EQ(status.st_mode & 07777, 01777u) << "after install " << i << std::oct << ": " << status.st_mode;
    }
    intruder.closeInput();
    intruder.waitForExit();

    EXPECT_EQ(exitCodes, std::vector<int>(installs, 0)) << log();
    EXPECT_EQ(statusOf(elsewhere).st_uid, other);
    EXPECT_EQ(statusOf(elsewhere).st_mode & 07777, 0777u);
    EXPECT_EQ(elsewhereTree(), (std::map<std::string, std::string> { { "own.preset", "another account's preset" } }));
    // Its folder and links, wherever the exchanges left them, are its own still.
    for (fs::directory_iterator entry(productFolder.parent_path()), end; entry != end; ++entry) {
        if (entry->path() != productFolder && entry->path().filename() != "user") {
            EXPECT_EQ(statusOf(entry->path()).st_uid, other) << entry->path();
        }
    }
}

} // namespace
