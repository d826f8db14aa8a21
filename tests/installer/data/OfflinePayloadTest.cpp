/*
 * Tests the offline payload: hasPayload reports whether a payload.dat lies beside the running
 * program, and deployPayload unpacks that archive into the cache under the data folder. The
 * fixture builds a layout in a scratch root with the executable in a download folder, so the
 * payload is download/payload.dat and the cache is <dataFolder>/cache. Each test places a zip, a
 * folder or a plain file there, or changes permissions or the account. It then checks the cache
 * contents, the thrown errors and the captured log lines.
 */
#include "common/data/OfflinePayload.h"

#include "installer/support/AsNobody.h"
#include "installer/support/PackageFixtures.h"
#include "support/LogCapture.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

class OfflinePayloadTest : public testing::Test {
protected:
    OfflinePayloadTest()
    {
        KnownFolders folders;
        folders.programData = (root / "var/lib").wstring();
        folders.documents = (root / "Documents").wstring();
        folders.commonFiles64 = (root / "usr/local/lib").wstring();
        folders.executablePath = (root / "download/Vostrelind Installer.exe").wstring();
        folders.environment = [](const char*) { return std::nullopt; };
        layout = std::make_unique<PathLayout>(folders);
        // Writes the executable so that the layout's program path exists as a file.
        writeFile(layout->executablePath, "program");
    }

    fs::path payload() const { return root / "download" / "payload.dat"; }
    fs::path cache() const { return fs::path(layout->dataFolder) / "cache"; }

    fs::path root = makeScratchFolder("payload");
    std::unique_ptr<PathLayout> layout;
};

TEST_F(OfflinePayloadTest, PayloadFillsTheCacheAndRemovesStaleMeta)
{
    // The "packages/" entry is a directory entry, so the file under it lands in a cache subfolder.
    writeZip(payload(), { { "index.json", "{\"plugins\":[]}" }, { "packages/", "" }, { "packages/core.zip", "core" } });
    writeFile(cache() / "index.json", "old index");
    writeFile(cache() / "index.json.meta", "date\n\"etag\"\n");
    writeFile(cache() / "other.zip.meta", "kept\n");
    ASSERT_TRUE(hasPayload(*layout));

    LogCapture log;
    deployPayload(*layout);

    EXPECT_EQ(readFile(cache() / "index.json"), "{\"plugins\":[]}");
    EXPECT_EQ(readFile(cache() / "packages/core.zip"), "core");
    // Unpacking index.json deletes its stale .meta, while the meta file of a name not in the
    // archive stays.
    EXPECT_FALSE(fs::exists(cache() / "index.json.meta"));
    EXPECT_TRUE(fs::exists(cache() / "other.zip.meta"));
    const auto infos = log.infos();
    const std::wstring expected
        = L"Deploying payload from " + payload().wstring() + L" to \"" + cache().wstring() + L"\"";
    EXPECT_NE(std::find(infos.begin(), infos.end(), expected), infos.end());
}

TEST_F(OfflinePayloadTest, FolderNamedLikeThePayloadIsNone)
{
    // Only a file counts as a payload. With a folder at that name, deploy logs the online-mode
    // message and creates no cache.
    fs::create_directories(payload());
    EXPECT_FALSE(hasPayload(*layout));
    LogCapture log;
    deployPayload(*layout);
    const auto infos = log.infos();
    EXPECT_NE(std::find(infos.begin(), infos.end(), L"No payload found, continuing in online mode."), infos.end());
    EXPECT_FALSE(fs::exists(cache()));
}

TEST_F(OfflinePayloadTest, CopyInTheDataFolderIgnoresAPayloadBesideIt)
{
    KnownFolders folders;
    folders.programData = (root / "var/lib").wstring();
    folders.documents = (root / "Documents").wstring();
    // The installed copy's executable lies in the data folder, and a payload.dat is written beside
    // it.
    folders.executablePath = layout->installerExePath().wstring();
    folders.environment = [](const char*) { return std::nullopt; };
    const PathLayout installed(folders);
    writeFile(installed.executablePath, "program");
    writeZip(fs::path(installed.dataFolder) / "payload.dat", { { "index.json", "{}" } });

    LogCapture log;
    EXPECT_FALSE(hasPayload(installed));
    deployPayload(installed);
    EXPECT_FALSE(fs::exists(cache() / "index.json"));
    const auto infos = log.infos();
    EXPECT_EQ(
        std::count(infos.begin(), infos.end(), L"Skipping payload check since launched from vostreLind folder"), 2);
}

// A user who may not look into the program's folder runs it without a payload.
TEST_F(OfflinePayloadTest, PayloadThatCannotBeLookedForIsNoneWithAWarning)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    writeZip(payload(), { { "index.json", "{}" } });
    // 0700 on the download folder keeps the other account from even looking up payload.dat.
    fs::permissions(root / "download", fs::perms(0700));
    LogCapture log;
    {
        AsNobody nobody;
        EXPECT_FALSE(hasPayload(*layout));
        EXPECT_NO_THROW(deployPayload(*layout));
    }
    EXPECT_FALSE(fs::exists(cache() / "index.json"));
    const std::wstring warning = L"Could not look for a payload at \"" + payload().wstring() + L"\": Permission denied";
    // Both calls warn with the same permission error, and neither throws.
    EXPECT_EQ(log.warnings(), (std::vector<std::wstring> { warning, warning }));
}

// Another account could have put its own packages into the cache through it.
TEST_F(OfflinePayloadTest, PayloadThatOthersMayWriteIsRefused)
{
    writeZip(payload(), { { "index.json", "{}" } });
    // 0666 lets others write the archive, so deploy throws before anything is unpacked.
    fs::permissions(payload(), fs::perms(0666));
    try {
        deployPayload(*layout);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
            "Refusing to unpack '" + payload().string() + "': it is writable by other users");
    }
    EXPECT_FALSE(fs::exists(cache() / "index.json"));
}

TEST_F(OfflinePayloadTest, PayloadThatIsNoArchiveThrows)
{
    writeFile(payload(), "not a zip archive");
    // A plain file counts as present; only unpacking finds that it is no archive and throws.
    EXPECT_TRUE(hasPayload(*layout));
    EXPECT_THROW(deployPayload(*layout), std::exception);
}

} // namespace
