/*
 * Checks how the base addresses are chosen from a cloud.txt file in the data folder. Without the
 * file, the built-in addresses apply. An "api=" or "download=" line overrides them, and the first
 * matching line wins. The key must be lowercase at the very start of the line, and the value runs
 * verbatim to the newline. A file that other accounts may write is ignored. The last test checks
 * that the social presets API takes its session id from the session singleton.
 */
#include "common/system/SocialPresetsApi.h"

#include "common/system/PathLayout.h"
#include "common/system/Session.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>

using namespace vld;
using namespace vld::socialapi;
namespace fs = boost::filesystem;

namespace {

class CloudFile : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(PathLayout::get().dataFolder); }
    // Removing the file after each test lets the next test start from the built-in addresses.
    void TearDown() override { fs::remove(path()); }

    static fs::path path() { return fs::path(PathLayout::get().dataFolder) / "cloud.txt"; }
    // The file is written first and given its mode after; the default 0644 lets only the owner
    // write it.
    static void write(const std::string& text, fs::perms mode = fs::perms(0644))
    {
        std::ofstream(path().string(), std::ios::binary) << text;
        fs::permissions(path(), mode);
    }
};

TEST_F(CloudFile, WithoutAFileTheBuiltInAddressesApply)
{
    EXPECT_EQ(cloudBaseUrl(), L"https://cloud.vostrelind.com/");
    EXPECT_EQ(downloadBaseUrl(), L"https://download.vostrelind.com/");
}

struct CloudCase {
    const char* name;
    std::string content;
    std::wstring cloud;
    std::wstring download;
};

class CloudFileLines : public CloudFile, public testing::WithParamInterface<CloudCase> { };

TEST_P(CloudFileLines, FirstMatchingLineWins)
{
    write(GetParam().content);
    EXPECT_EQ(cloudBaseUrl(), GetParam().cloud);
    EXPECT_EQ(downloadBaseUrl(), GetParam().download);
}

// The cases show that order between keys does not matter, that "API" and a leading blank do not
// match, that an empty value is kept as empty, and that a carriage return before the newline stays
// in the value.
INSTANTIATE_TEST_SUITE_P(Table, CloudFileLines,
    testing::Values(CloudCase { "both", "download=X\napi=Y\n", L"Y", L"X" },
        CloudCase { "firstApiWins", "api=one\napi=two\n", L"one", L"https://download.vostrelind.com/" },
        CloudCase { "capitalsAndBlanksIgnored", "API=a\n api=b\n", L"https://cloud.vostrelind.com/",
            L"https://download.vostrelind.com/" },
        CloudCase { "emptyAddress", "api=\n", L"", L"https://download.vostrelind.com/" },
        CloudCase { "carriageReturnKept", "api=Z\r\n", L"Z\r", L"https://download.vostrelind.com/" }),
    [](const auto& info) { return info.param.name; });

// The file redirects the account's traffic: one that others could have written counts for nothing.
TEST_F(CloudFile, OneThatOthersMayWriteIsIgnored)
{
    // Mode 0666 lets group and others write the file, so both lines are ignored.
    write("api=https://elsewhere.test/\ndownload=https://elsewhere.test/\n", fs::perms(0666));
    EXPECT_EQ(cloudBaseUrl(), L"https://cloud.vostrelind.com/");
    EXPECT_EQ(downloadBaseUrl(), L"https://download.vostrelind.com/");
}

TEST_F(CloudFile, SessionIdFollowsTheSession)
{
    // Without a session file, the singleton starts with an empty session.
    fs::remove(sessionFilePath());
    createSessionSingleton();
    initSocialPresetsApi();
    EXPECT_EQ(getSocialPresetsApi()->getFixedId(), L"3b7d0a62-95ce-4d18-a7b3-e61f2c08d94a");
    // The prefixed form is the fixed id with two dashes in front.
    EXPECT_EQ(getSocialPresetsApi()->getPrefixedFixedId(), L"--3b7d0a62-95ce-4d18-a7b3-e61f2c08d94a");
    ptr<Session> reply(new Session);
    reply->setSessionId(L"after-login");
    // Updating the singleton reaches the API, which reports the new session id without being set
    // up again.
    getSessionSingleton()->update(*reply);
    EXPECT_EQ(getSocialPresetsApi()->getSessionId(), L"after-login");
    shutdownSocialPresetsApi();
    // After shutdown, the getter returns an empty pointer.
    EXPECT_FALSE(getSocialPresetsApi());
    releaseSessionSingleton();
}

} // namespace
