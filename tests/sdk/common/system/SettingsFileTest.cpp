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
        std::ofstream(settings.getPath().string(), std::ios::binary | std::ios::trunc) << text;
    }

    std::string read() const
    {
        std::ifstream in(settings.getPath().string(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    SettingsFile settings { L"installer" };
};

TEST_F(SettingsFileTest, PathIsTheDataFolderAndNameWithConf)
{
    EXPECT_EQ(settings.getPath(), fs::path(PathLayout::get().dataFolder) / "installer.conf");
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
    EXPECT_EQ(settings.getBool(L"showPreviewVersions", true), GetParam().expected);
    EXPECT_EQ(settings.getBool(L"showPreviewVersions", false), GetParam().expected);
}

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
    EXPECT_EQ(read(), "{\n    \"showPreviewVersions\": \"true\",\n    \"other\": \"false\"\n}\n");
    settings.setBool(L"nested.key", true);
    EXPECT_TRUE(settings.getBool(L"nested.key", false));
    EXPECT_TRUE(settings.getBool(L"showPreviewVersions", false));
}

TEST_F(SettingsFileTest, DamagedFileIsReplacedByTheNewSettingAlone)
{
    write("{ damaged");
    settings.setBool(L"showPreviewVersions", false);
    EXPECT_EQ(read(), "{\n    \"showPreviewVersions\": \"false\"\n}\n");
}

TEST_F(SettingsFileTest, OwnWriteIsAnnouncedAtTheNextPoll)
{
    int changes = 0;
    auto token = makePtr<int>();
    settings.changed().then(token, [&] { ++changes; });
    pollWatchedFiles();
    changes = 0;
    settings.setBool(L"showPreviewVersions", true);
    pollWatchedFiles();
    EXPECT_EQ(changes, 1);
}

} // namespace
