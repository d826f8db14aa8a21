// The machine-wide lock folder is open to every account: what another account
// holds or makes there may slow a session access down a little, but never
// ends or hangs it. The other account is "nobody"; the rows need root.

#include "common/platform/RuntimeFolders.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"

#include "HelperProcess.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr uid_t nobody = 65534;

enum class Plant {
    // A process of the other account, through the mutex itself.
    HolderThatOwnsIt,
    HolderThatKeepsItsHandle,
    // Bytes of the lock file locked by hand, as no handle of the name does.
    ExistenceByte,
    OwnershipByte,
    // The lock folder, made by the other account before anyone else.
    FolderOpenToAll,
    StickyFolder,
    LinkToItsFolder,
};

struct PlantedCase {
    const char* name;
    Plant plant;
    const char* reason;
};

class SessionBesidePlantedLock : public testing::TestWithParam<PlantedCase> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another account";
        fs::create_directories(PathLayout::get().dataFolder);
        fs::remove(sessionFilePath());
        // The way down to the lock folder, for the other account.
        fs::permissions(processRoot().path(), fs::perms(0711));
    }

    void TearDown() override
    {
        holder.reset();
        fs::remove_all(locks);
    }

    void plant(Plant what)
    {
        switch (what) {
        case Plant::HolderThatOwnsIt:
            return startHolder("hold");
        case Plant::HolderThatKeepsItsHandle:
            return startHolder("release");
        case Plant::ExistenceByte:
            return startHolder("existence-byte");
        case Plant::OwnershipByte:
            return startHolder("ownership-byte");
        case Plant::FolderOpenToAll:
            return makeFolderOfTheOther(locks, 0777);
        case Plant::StickyFolder:
            return makeFolderOfTheOther(locks, 01777);
        case Plant::LinkToItsFolder: {
            const fs::path othersFolder = makeScratchFolder("others");
            makeFolderOfTheOther(othersFolder, 0777);
            fs::remove_all(locks);
            fs::create_directory_symlink(othersFolder, locks);
            ASSERT_EQ(::lchown(locks.c_str(), nobody, nobody), 0);
            return;
        }
        }
    }

    std::unique_ptr<HelperProcess> holder;
    const fs::path locks = processRoot().path() / "tmp" / "vostrelind-locks";

private:
    void startHolder(const char* mode)
    {
        // Made as the system's own would be, before the other account comes.
        ASSERT_TRUE(sharedLockFolder().ok());
        holder = std::make_unique<HelperProcess>("process_mutex_helper",
            std::vector<std::string> { "vld_session", "machine", mode, std::to_string(nobody) });
        ASSERT_EQ(holder->readByte(), '1') << "the other account's process holds nothing";
    }

    static void makeFolderOfTheOther(const fs::path& folder, mode_t mode)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    }
};

TEST_P(SessionBesidePlantedLock, SavesWithAWarningInsteadOfEndingOrHanging)
{
    ASSERT_NO_FATAL_FAILURE(plant(GetParam().plant));
    LogCapture log;
    ptr<Session> session(new Session);
    session->setSessionId(L"planted");

    std::future<void> saving = std::async(std::launch::async, [session] { session->save(); });
    if (saving.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        ADD_FAILURE() << "the save waits for the other account's lock";
        // Its end frees the lock, and with it the save.
        holder.reset();
    }
    EXPECT_NO_THROW(saving.get());

    EXPECT_NE(readFile(sessionFilePath()).find("\"id\": \"planted\""), std::string::npos);
    const auto warnings = log.warnings();
    const std::wstring expected = L"Session: going on without the mutex 'vld_session': " + fromUtf8(GetParam().reason);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), expected), warnings.end()) << toUtf8(expected);
}

constexpr const char* heldTooLong = "another process held it past the wait";
constexpr const char* notProtected = "its folder is not protected";

INSTANTIATE_TEST_SUITE_P(Table, SessionBesidePlantedLock,
    testing::Values(PlantedCase { "holderThatOwnsIt", Plant::HolderThatOwnsIt, heldTooLong },
        PlantedCase { "holderThatKeepsItsHandle", Plant::HolderThatKeepsItsHandle, "another process keeps it open" },
        PlantedCase { "existenceByte", Plant::ExistenceByte, heldTooLong },
        PlantedCase { "ownershipByte", Plant::OwnershipByte, heldTooLong },
        PlantedCase { "folderOpenToAll", Plant::FolderOpenToAll, notProtected },
        PlantedCase { "stickyFolder", Plant::StickyFolder, notProtected },
        PlantedCase { "linkToItsFolder", Plant::LinkToItsFolder, notProtected }),
    [](const auto& info) { return info.param.name; });

} // namespace
