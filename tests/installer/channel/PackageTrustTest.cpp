/*
 * Checks, as root, that a package zip in a shared cache folder is unpacked or checked only when no
 * other account could have written it. Each trust case sets the package's owner and mode, and may
 * swap the cache folder for another account's link to a root-only folder. Every case runs under
 * each of three parties: an elevated unzip through executeCommand, the window's own unzip task, or
 * checkPackage alone. A refused run must give the exact message, leave the plugin folder empty and
 * leave the root-only folder's listing unchanged.
 */
#include "common/channel/CommandTask.h"
#include "common/channel/ExecuteCommand.h"
#include "common/engine/PackageCheck.h"
#include "common/platform/FileTrust.h"
#include "installer/support/PackageFixtures.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// The account that rewrites what it may in the shared data folder: Debian's "nobody".
constexpr uid_t otherAccount = 65534;
// The user that the elevated client works for, neither root nor the other account.
constexpr uid_t askingUser = 4242;

// Whose package it is; AskingAccount turns into a concrete account per party through accountOf.
enum class Owner { AskingAccount, OtherAccount, Root };

// Who unpacks: the elevated client for its parent's user, or the window's own
// process, which checks a package before it unpacks it itself.
enum class Party { ElevatedUnzip, WindowUnzip, WindowCheck };

struct TrustCase {
    const char* label;
    Owner owner;
    unsigned mode;
    // The shared "cache" folder is replaced by the other account's link to a folder only root may enter.
    bool cacheLinkedToRootOnlyFolder;
    // Null when the package is unpacked.
    const wchar_t* whyNot;
};

// Lets gtest name a failing case by its label instead of dumping its bytes.
void PrintTo(const TrustCase& trustCase, std::ostream* out)
{
    *out << trustCase.label;
}

const char* partyName(Party party)
{
    switch (party) {
    case Party::ElevatedUnzip:
        return "elevatedUnzip";
    case Party::WindowUnzip:
        return "windowUnzip";
    case Party::WindowCheck:
        return "windowCheck";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

void PrintTo(Party party, std::ostream* out)
{
    *out << partyName(party);
}

struct Outcome {
    bool done;
    std::wstring message;
};

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    // Names are relative to the folder and sorted, so two listings compare equal whatever order
    // the directory returns them in.
    for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry)
        names.push_back(entry->path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class PackageTrustTest : public testing::TestWithParam<std::tuple<TrustCase, Party>> {
protected:
    void SetUp() override
    {
        // Skips before creating anything, since chown to other accounts fails without root.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give files to other accounts";
        // Also creates data; both folders are opened to every account, like the shared data
        // folder.
        fs::create_directories(cache);
        ::chmod(data.c_str(), 0777);
        ::chmod(cache.c_str(), 0777);
        fs::create_directories(pluginFolder);
        fs::create_directories(rootOnly);
        ::chmod(rootOnly.c_str(), 0700);
        writeFile(rootOnly / "secret.txt", "secret");
    }

    // The elevated client unpacks for askingUser, so that is whose package counts as the asking
    // account's there; the window parties act as this process's own account.
    unsigned accountOf(Party party) const { return party == Party::ElevatedUnzip ? askingUser : currentAccount(); }

    // The package as the trust case has it, at "<cache>/package.zip".
    void placePackage(const TrustCase& trustCase, Party party) const
    {
        fs::path package = zip;
        // The package is written through rootOnly directly, so zip still names it, but only by way
        // of the other account's link.
        if (trustCase.cacheLinkedToRootOnlyFolder) {
            fs::remove(cache);
            fs::create_directory_symlink(rootOnly, cache);
            ASSERT_EQ(::lchown(cache.c_str(), otherAccount, otherAccount), 0);
            package = rootOnly / zip.filename();
        }
        writeZip(package, { { "Plugin.vst3_64/Contents/x.so", "code" } });
        // Example: Owner::AskingAccount with ElevatedUnzip gives askingUser (4242); with either
        // window party it gives currentAccount().
        const uid_t owner = trustCase.owner == Owner::Root ? 0
            : trustCase.owner == Owner::OtherAccount       ? otherAccount
                                                           : accountOf(party);
        ASSERT_EQ(::chown(package.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(package.c_str(), trustCase.mode), 0);
    }

    Outcome run(Party party) const
    {
        const std::wstring prefix = L"Plugin.vst3_64";
        switch (party) {
        case Party::ElevatedUnzip: {
            std::wstring message;
            const CommandResult result
                = executeCommand({ L"unzip", zip.wstring(), prefix, target.wstring() }, message, askingUser);
            // A denial would have the window ask the elevated client again.
            EXPECT_NE(result, CommandResult::PermissionDenied);
            return { result == CommandResult::Ok, message };
        }
        case Party::WindowUnzip: {
            // The task must be run to completion before its state and error are read.
            const ptr<CommandClient> client = makeDeclinedCommandClient();
            const ptr<CommandTask> task = client->unzip(zip.wstring(), prefix, target.wstring());
            task->runToCompletion();
            return { task->getState() == TaskState::Succeeded, task->getError().getMessage() };
        }
        case Party::WindowCheck: {
            const Result<> checked = checkPackage(zip.wstring(), prefix);
            // The message is empty when the check passes.
            return { checked.ok(), checked ? L"" : checked.error().getMessage() };
        }
        }
        // Reached only for a value outside the three parties.
        return {};
    }

    // Members initialise in declaration order and each path builds on an earlier one, so base must
    // stay first and cache before zip.
    const fs::path base = makeScratchFolder("package-trust");
    const fs::path data = base / "data";
    const fs::path cache = data / "cache";
    const fs::path zip = cache / "package.zip";
    const fs::path pluginFolder = base / "vst3";
    const fs::path target = pluginFolder / "Plugin.vst3";
    const fs::path rootOnly = base / "root-only";
};

TEST_P(PackageTrustTest, UnpacksOnlyWhatNoOtherAccountCouldHaveWritten)
{
    const auto& [trustCase, party] = GetParam();
    placePackage(trustCase, party);
    const std::vector<std::string> rootOnlyBefore = namesIn(rootOnly);

    const Outcome outcome = run(party);

    if (!trustCase.whyNot) {
        // Narrows the wide message one character at a time, so only plain ASCII prints faithfully.
        EXPECT_TRUE(outcome.done) << std::string(outcome.message.begin(), outcome.message.end());
        // A check alone unpacks nothing, so only the two unzip parties leave a file to read.
        if (party != Party::WindowCheck) {
            EXPECT_EQ(readFile(target / "Contents" / "x.so"), "code");
        }
        return;
    }
    EXPECT_FALSE(outcome.done);
    // Example: "Refusing to unpack '<base>/data/cache/package.zip': it is writable by other
    // users".
    EXPECT_EQ(outcome.message, L"Refusing to unpack '" + zip.wstring() + L"': " + trustCase.whyNot);
    EXPECT_EQ(namesIn(pluginFolder), std::vector<std::string>());
    // An unchanged listing shows nothing was unpacked through the link into the root-only folder.
    EXPECT_EQ(namesIn(rootOnly), rootOnlyBefore);
}

// Four trust cases times three parties make twelve tests, named like "writableByAll_windowCheck".
INSTANTIATE_TEST_SUITE_P(Packages, PackageTrustTest,
    testing::Combine(
        testing::Values(
            TrustCase { "rewrittenByAnotherAccount", Owner::OtherAccount, 0644, false, L"it is owned by another user" },
            TrustCase { "writableByAll", Owner::AskingAccount, 0666, false, L"it is writable by other users" },
            TrustCase { "cacheLinkedToARootOnlyFolder", Owner::Root, 0600, true,
                L"its folder cannot be opened: A link stands where a folder was expected" },
            TrustCase { "downloadedByTheAskingAccount", Owner::AskingAccount, 0644, false, nullptr }),
        testing::Values(Party::ElevatedUnzip, Party::WindowUnzip, Party::WindowCheck)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).label) + "_" + partyName(std::get<1>(info.param));
    });

} // namespace
