/*
 * Checks a named settings file kept as JSON in the data folder. getBool reads a member as a
 * boolean and falls back to the given default on anything it cannot convert. setBool writes "true"
 * or "false" as strings with four-space indentation and keeps the other members. The fixture's
 * write and read helpers handle the raw bytes, so each test can lay down exact content and compare
 * the exact output.
 */
#include "common/system/SettingsFile.h"

#include "common/system/PathLayout.h"
#include "support/DeepJson.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

class SettingsFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(PathLayout::get().dataFolder);
        fs::remove(settings.getPath());
    }

    void write(const std::string& text) const
    {
        // Binary mode with truncation puts exactly the given bytes in the file, with no
        // line-ending translation.
        std::ofstream(settings.getPath().string(), std::ios::binary | std::ios::trunc) << text;
    }

    std::string read() const
    {
        std::ifstream in(settings.getPath().string(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Every test uses the name "installer", so the file is installer.conf in the data folder.
    SettingsFile settings { L"installer" };
};

TEST_F(SettingsFileTest, PathIsTheDataFolderAndNameWithConf)
{
    EXPECT_EQ(settings.getPath(), fs::path(PathLayout::get().dataFolder) / "installer.conf");
    // A name containing a slash and a dot is joined as a relative path, and ".conf" is appended
    // after the whole name rather than replacing "x".
    EXPECT_EQ(SettingsFile(L"sub/name.x").getPath(), fs::path(PathLayout::get().dataFolder) / "sub/name.x.conf");
}

struct ReadCase {
    const char* name;
    const char* content;
    bool expected;
};

class SettingsFileRead : public SettingsFileTest, public testing::WithParamInterface<ReadCase> { };

TEST_P(SettingsFileRead, ConvertsOrFallsBack)
{
    write(GetParam().content);
    // Reading with both defaults shows that the result comes from the file and not from the
    // fallback.
    EXPECT_EQ(settings.getBool(L"showPreviewVersions", true), GetParam().expected);
    EXPECT_EQ(settings.getBool(L"showPreviewVersions", false), GetParam().expected);
}

// The string or literal true and "1" read as true; " false " with blanks around it and the literal
// 0 read as false.
INSTANTIATE_TEST_SUITE_P(Table, SettingsFileRead,
    testing::Values(ReadCase { "stringTrue", R"({"showPreviewVersions": "true"})", true },
        ReadCase { "literalTrue", R"({"showPreviewVersions": true})", true },
        ReadCase { "stringOne", R"({"showPreviewVersions": "1"})", true },
        ReadCase { "blanksAround", R"({"showPreviewVersions": " false "})", false },
        ReadCase { "literalZero", R"({"showPreviewVersions": 0})", false }),
    [](const auto& info) { return info.param.name; });

TEST_F(SettingsFileTest, AnythingElseGivesTheDefault)
{
    EXPECT_TRUE(settings.getBool(L"showPreviewVersions", true));
    // The cases are: non-JSON text, the string "yes", an object value, a missing key, and 100'000
    // nested arrays. Each must give back whichever default is passed.
    for (const std::string& content : { std::string("not json"), std::string(R"({"showPreviewVersions": "yes"})"),
             std::string(R"({"showPreviewVersions": {"a": "1"}})"), std::string(R"({"other": "true"})"),
             withDeepArray(R"("showPreviewVersions": "true")", 100'000) }) {
        write(content);
        EXPECT_TRUE(settings.getBool(L"showPreviewVersions", true)) << content;
        EXPECT_FALSE(settings.getBool(L"showPreviewVersions", false)) << content;
    }
}

TEST_F(SettingsFileTest, WritesIndentedStringsAndKeepsOtherMembers)
{
    settings.setBool(L"showPreviewVersions", true);
    EXPECT_EQ(read(), "{\n    \"showPreviewVersions\": \"true\"\n}\n");
    settings.setBool(L"other", false);
    // A new key is appended after the existing members, which keep their order.
    EXPECT_EQ(read(), "{\n    \"showPreviewVersions\": \"true\",\n    \"other\": \"false\"\n}\n");
    // A dotted key reads back with the value it was set to, and the earlier key is not disturbed.
    settings.setBool(L"nested.key", true);
    EXPECT_TRUE(settings.getBool(L"nested.key", false));
    EXPECT_TRUE(settings.getBool(L"showPreviewVersions", false));
}

TEST_F(SettingsFileTest, DamagedFileIsReplacedByTheNewSettingAlone)
{
    write("{ damaged");
    // A damaged file is not kept: the write leaves only the new setting.
    settings.setBool(L"showPreviewVersions", false);
    EXPECT_EQ(read(), "{\n    \"showPreviewVersions\": \"false\"\n}\n");
}

// This is the expected output whenever the new setting is the only member left.
constexpr const char* settingAlone = "{\n    \"showPreviewVersions\": \"true\"\n}\n";

struct UnexpectedCase {
    const char* name;
    const char* content;
    const char* written;
};

class SettingsFileWriteOver : public SettingsFileTest, public testing::WithParamInterface<UnexpectedCase> { };

// Every local user can write the file: whatever the key or the document held,
// the write stores the setting, keeping the members JSON can still carry.
TEST_P(SettingsFileWriteOver, StoresTheSettingInPlaceOfWhatTheFileHeld)
{
    write(GetParam().content);
    EXPECT_FALSE(settings.getBool(L"showPreviewVersions", false));
    EXPECT_NO_THROW(settings.setBool(L"showPreviewVersions", true));
    EXPECT_EQ(read(), GetParam().written);
    EXPECT_TRUE(settings.getBool(L"showPreviewVersions", false));
}

// A number, object or array under the key is replaced in the same position, and other members are
// kept. A bare number or string at the top is replaced by an object holding only the setting.
INSTANTIATE_TEST_SUITE_P(Table, SettingsFileWriteOver,
    testing::Values(UnexpectedCase { "number", R"({"showPreviewVersions": 5})", settingAlone },
        UnexpectedCase { "object", R"({"showPreviewVersions": {"x": "1"}, "other": "false"})",
            "{\n    \"showPreviewVersions\": \"true\",\n    \"other\": \"false\"\n}\n" },
        UnexpectedCase { "array", R"({"other": "false", "showPreviewVersions": [1, 2]})",
            "{\n    \"other\": \"false\",\n    \"showPreviewVersions\": \"true\"\n}\n" },
        UnexpectedCase { "bareNumber", "5", settingAlone }, UnexpectedCase { "bareText", R"("text")", settingAlone }),
    [](const auto& info) { return info.param.name; });

TEST_F(SettingsFileTest, OwnWriteIsAnnouncedAtTheNextPoll)
{
    int changes = 0;
    auto token = makePtr<int>();
    settings.changed().then(token, [&] { ++changes; });
    // This first poll takes up any change left from SetUp removing the file, and the counter is
    // reset after it.
    pollWatchedFiles();
    changes = 0;
    settings.setBool(L"showPreviewVersions", true);
    pollWatchedFiles();
    // The write is announced through the file watch, so it is counted once the next poll has run.
    EXPECT_EQ(changes, 1);
}

} // namespace
