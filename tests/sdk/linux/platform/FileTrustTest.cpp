#include "common/platform/FileTrust.h"

#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Debian's "nobody".
constexpr uid_t nobody = 65534;

enum class Planted {
    OwnFile,
    OtherAccountsFile,
    FileOfTheAskingAccount,
    Link,
    Fifo,
    Folder,
    Missing,
    BehindSharedLink
};

struct TrustCase {
    const char* label;
    Planted planted;
    unsigned mode;
    // The account the file is checked for; -1 for this process's own.
    int askingAccount;
    const wchar_t* whyNot;
};

void PrintTo(const TrustCase& trustCase, std::ostream* out)
{
    *out << trustCase.label;
}

class FileTrustTest : public testing::TestWithParam<TrustCase> { };

// What is opened is what was checked: the descriptor's own file, never one
// that a link, a FIFO or another account's writing put at the name.
TEST_P(FileTrustTest, OpensOnlyAFileThatNoOtherAccountCouldHaveWritten)
{
    const TrustCase& trustCase = GetParam();
    const bool needsRoot
        = trustCase.planted == Planted::OtherAccountsFile || trustCase.planted == Planted::FileOfTheAskingAccount;
    if (needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file away";
    const fs::path folder = makeScratchFolder("trust");
    const fs::path outside = makeScratchFolder("trust-outside");
    writeFile(outside / "file", "outside");
    ASSERT_EQ(::chmod((outside / "file").c_str(), 0644), 0);
    fs::path path = folder / "file";
    switch (trustCase.planted) {
    case Planted::OwnFile:
        writeFile(path, "content");
        break;
    case Planted::OtherAccountsFile:
    case Planted::FileOfTheAskingAccount:
        writeFile(path, "content");
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
        break;
    case Planted::Link:
        fs::create_symlink(outside / "file", path);
        break;
    case Planted::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        break;
    case Planted::Folder:
        fs::create_directory(path);
        break;
    case Planted::Missing:
        break;
    case Planted::BehindSharedLink:
        // A shared folder, where any account may have swapped a folder for a link.
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        fs::create_directory_symlink(outside, folder / "cache");
        path = folder / "cache" / "file";
        break;
    }
    if (trustCase.mode != 0) {
        ASSERT_EQ(::chmod(path.c_str(), trustCase.mode), 0);
    }

    const unsigned account = trustCase.askingAccount < 0 ? currentAccount() : unsigned(trustCase.askingAccount);
    std::wstring whyNot;
    const int descriptor = openTrustedFile(path, account, whyNot);
    if (!trustCase.whyNot) {
        ASSERT_GE(descriptor, 0) << std::string(whyNot.begin(), whyNot.end());
        char buffer[16] = {};
        EXPECT_EQ(::read(descriptor, buffer, sizeof buffer), 7);
        EXPECT_EQ(std::string(buffer), "content");
        ::close(descriptor);
    } else {
        EXPECT_EQ(descriptor, -1);
        EXPECT_EQ(whyNot, trustCase.whyNot);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FileTrustTest,
    testing::Values(TrustCase { "own", Planted::OwnFile, 0644, -1, nullptr },
        TrustCase { "ownExecutable", Planted::OwnFile, 0755, -1, nullptr },
        TrustCase { "groupMayWrite", Planted::OwnFile, 0664, -1, L"it is writable by other users" },
        TrustCase { "othersMayWrite", Planted::OwnFile, 0646, -1, L"it is writable by other users" },
        TrustCase { "anotherAccounts", Planted::OtherAccountsFile, 0644, -1, L"it is owned by another user" },
        TrustCase { "theAskingAccounts", Planted::FileOfTheAskingAccount, 0644, int(nobody), nullptr },
        TrustCase { "link", Planted::Link, 0, -1, L"it is not a regular file" },
        TrustCase { "fifo", Planted::Fifo, 0666, -1, L"it is not a regular file" },
        TrustCase { "folder", Planted::Folder, 0755, -1, L"it is not a regular file" },
        TrustCase { "missing", Planted::Missing, 0, -1, L"it cannot be read" },
        TrustCase { "behindALinkInASharedFolder", Planted::BehindSharedLink, 0, -1,
            L"its folder cannot be opened: A link stands where a folder was expected" }),
    [](const testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.label); });

} // namespace
