// What a user's install puts into the data folder for every account (the
// folder all users save their presets in, a product's presets folder, its
// factory presets, a bank) is root's from the first install on, and costs no
// more prompts: the first user neither owns what the next one loads nor may
// remove what the next one saves. Where the prompt is declined, none of it is
// installed, and none of it becomes the user's.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr unsigned secondUser = third;

// Everything the install puts into the data folder for every account.
const std::vector<const char*> sharedContent { "presets/user", "presets/comp", "presets/comp/Factory Presets",
    "presets/comp/Factory Presets/Warm.preset", "banks/Bank1.bank" };

enum class Machine {
    // Only the server's address lies in the data folder, which is root's and open to nobody:
    // the user's start asks for rights to open it up.
    fresh,
    // Root's start made the data folder and the folders in it.
    rootStarted,
};

struct SharedContentCase {
    const char* label;
    Machine machine;
    // In this order; the plug-in folder is root's, so Comp's install asks for rights.
    const char* products;
    // As many as the install asked before its content became root's.
    std::size_t elevations;
};

void PrintTo(const SharedContentCase& c, std::ostream* out)
{
    *out << c.label;
}

class SharedContentTest : public SharedDataFolderTest {
protected:
    void SetUp() override
    {
        SharedDataFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        serveCompWithPresets();
        addProduct("bank1", "Bank1", "bank", { { "Bank1.bank", "bank one" } });
    }

    // What a host program of the account saves where the user's presets go.
    fs::path savePreset(unsigned account, const std::string& name)
    {
        const fs::path preset = dataFolder / "presets/user" / (name + ".preset");
        EXPECT_EQ(actAs(account, { "/bin/sh", "-c", "printf %s \"$2\" > \"$1\"", "sh", preset.string(), name }), 0)
            << preset;
        return preset;
    }

    void expectContentInstalled()
    {
        EXPECT_EQ(readFile(dataFolder / "presets/comp/Factory Presets/Warm.preset"), "warm") << log();
        EXPECT_EQ(readFile(dataFolder / "banks/Bank1.bank"), "bank one") << log();
    }
};

class RootsSharedContentTest : public SharedContentTest, public testing::WithParamInterface<SharedContentCase> { };

TEST_P(RootsSharedContentTest, IsRootsWithNoMorePromptsAndKeepsWhatTheNextUserSaves)
{
    const SharedContentCase& c = GetParam();
    if (c.machine == Machine::rootStarted)
        rootStartedFirst();

    ASSERT_EQ(install(user, c.products), 0) << log();

    EXPECT_EQ(elevations().size(), c.elevations) << log();
    expectContentInstalled();
    for (const char* name : sharedContent)
        EXPECT_EQ(statusOf(dataFolder / name).st_uid, rootAccount) << name;
    for (const char* name : { "presets/user", "presets/comp" })
        EXPECT_EQ(statusOf(dataFolder / name).st_mode & 07777, 01777u) << name;

    const fs::path saved = savePreset(secondUser, "second user's");
    EXPECT_NE(actAs(user, { "/bin/rm", "-f", saved.string() }), 0);
    EXPECT_TRUE(fs::exists(saved));
}

INSTANTIATE_TEST_SUITE_P(FirstInstall, RootsSharedContentTest,
    testing::Values(SharedContentCase { "freshMachine", Machine::fresh, "comp,bank1", 1 },
        SharedContentCase { "rootStarted", Machine::rootStarted, "comp,bank1", 1 },
        // The bank's own step needs no rights: it waits for Comp's, which asks.
        SharedContentCase { "rootStartedBankFirst", Machine::rootStarted, "bank1,comp", 1 }),
    [](const testing::TestParamInfo<SharedContentCase>& info) { return std::string(info.param.label); });

// A data folder of an earlier layout, without the folder all users save
// their presets in, or with the one that the user's own start made there: the
// first install that asks makes it, or gives it back with what it holds,
// through root's client, and the user's start no longer makes it.
class UserPresetsFolderTest : public SharedContentTest, public testing::WithParamInterface<bool> { };

TEST_P(UserPresetsFolderTest, IsRootsAfterTheFirstInstallThatAsks)
{
    const bool usersOwn = GetParam();
    sharedFoldersAlone();
    const fs::path folder = dataFolder / "presets/user";
    if (usersOwn) {
        place(folder, user, 01777, std::nullopt);
        place(folder / "Mine.preset", user, 0644, "mine");
    }

    ASSERT_EQ(start(user), 0) << log();
    ASSERT_EQ(install(user, "comp"), 0) << log();

    EXPECT_EQ(elevations().size(), 1u) << log();
    EXPECT_EQ(statusOf(folder).st_uid, rootAccount) << log();
    EXPECT_EQ(statusOf(folder).st_mode & 07777, 01777u);
    if (usersOwn) {
        EXPECT_EQ(readFile(folder / "Mine.preset"), "mine");
    }
    const fs::path saved = savePreset(secondUser, "second user's");
    EXPECT_NE(actAs(user, { "/bin/rm", "-f", saved.string() }), 0);
    EXPECT_EQ(readFile(saved), "second user's");
}

INSTANTIATE_TEST_SUITE_P(EarlierLayout, UserPresetsFolderTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "usersOwn" : "missing"); });

// A fixed folder that another account made where root's start had left its
// name free: no start asks for rights for it, whoever starts and however
// often, and the next install that asks anyway gives it back in its one prompt.
class TakenFixedFolderTest : public SharedContentTest, public testing::WithParamInterface<const char*> { };

TEST_P(TakenFixedFolderTest, CostsNoStartAPromptAndTheNextInstallGivesItBack)
{
    const fs::path folder = dataFolder / GetParam();
    rootStartedFirst();
    fs::remove(folder);
    place(folder, other, 0777, std::nullopt);
    const auto taken = listing(folder);

    for (const unsigned account : { user, secondUser, user })
        EXPECT_EQ(start(account), 0) << "account " << account << "\n" << log();

    EXPECT_EQ(elevations().size(), 0u) << log();
    EXPECT_EQ(listing(folder), taken);

    ASSERT_EQ(install(user, "comp"), 0) << log();

    EXPECT_EQ(elevations().size(), 1u) << log();
    EXPECT_EQ(statusOf(folder).st_uid, rootAccount) << log();
    EXPECT_EQ(statusOf(folder).st_mode & 07777, 01777u);
}

INSTANTIATE_TEST_SUITE_P(ByAnotherAccount, TakenFixedFolderTest,
    testing::Values("banks", "presets/user", "dependencies"), [](const testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

// Declined, the prompt leaves what stood: the shared content is not
// installed, and nothing of it becomes the user's.
TEST_F(SharedContentTest, ADeclinedPromptMakesNothingSharedTheUsers)
{
    rootStartedFirst();

    EXPECT_EQ(runAs(user, { "--skipUpdate", "--quiet", "install", "--plugins", "bank1,comp" },
                  rightsVariables(refusalFolder)),
        1);

    EXPECT_EQ(elevations().size(), 1u) << log();
    EXPECT_TRUE(contains(log(), "an administrator must allow")) << log();
    for (const char* name : { "presets/comp/Factory Presets", "banks/Bank1.bank", "Tess.core_64", runtimeFile })
        EXPECT_FALSE(fs::exists(fs::symlink_status(dataFolder / name))) << name;
    for (const char* top : { "presets", "banks", "dependencies" }) {
        EXPECT_EQ(statusOf(dataFolder / top).st_uid, rootAccount) << top;
        for (fs::recursive_directory_iterator entry(dataFolder / top), end; entry != end; ++entry)
            EXPECT_NE(statusOf(entry->path()).st_uid, user) << entry->path();
    }
}

} // namespace
