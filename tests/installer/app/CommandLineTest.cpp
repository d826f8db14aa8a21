// The words a file name adds, the logged command line and the hand-over message.

#include "common/app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vld;

namespace {

using Words = std::vector<std::wstring>;

struct FileNameCase {
    std::wstring path;
    Words words;
};

class FileNameWordsTest : public testing::TestWithParam<FileNameCase> { };

TEST_P(FileNameWordsTest, SplitsTheStemAtBlanks)
{
    EXPECT_EQ(argumentsFromFileName(GetParam().path), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Names, FileNameWordsTest,
    testing::Values(
        FileNameCase { L"/opt/Vostrelind Installer [ab12].exe", { L"Vostrelind", L"Installer", L"[ab12]" } },
        FileNameCase { L"/opt/Vostrelind Installer (shop)", { L"Vostrelind", L"Installer", L"(shop)" } },
        // Only the last dot starts the extension.
        FileNameCase { L"/opt/installer.2.4.exe", { L"installer.2.4" } },
        // Blanks in a row add no empty words; a dot in a folder name is no extension.
        FileNameCase { L"/opt/v1.0/a   b", { L"a", L"b" } }, FileNameCase { L"/opt/.exe", {} }));

struct InstallIdCase {
    Words arguments;
    std::wstring installId;
};

class InstallIdTest : public testing::TestWithParam<InstallIdCase> { };

TEST_P(InstallIdTest, LastBracketedArgumentOfFourOrMoreCharacters)
{
    EXPECT_EQ(findInstallId(GetParam().arguments), GetParam().installId);
}

INSTANTIATE_TEST_SUITE_P(Arguments, InstallIdTest,
    testing::Values(InstallIdCase { { L"[zz]" }, L"zz" }, InstallIdCase { { L"[z]" }, L"" },
        InstallIdCase { { L"[abcd" }, L"" }, InstallIdCase { { L"abcd]" }, L"" },
        // The words of the file name come last, so an id there wins.
        InstallIdCase { { L"[zz]", L"Installer", L"[abcd]" }, L"abcd" },
        InstallIdCase { { L"[abcd]", L"[z]", L"(shop)" }, L"abcd" }, InstallIdCase { {}, L"" }));

TEST(CommandLineTest, OptionsMatchWholeAndCaseSensitively)
{
    const Words arguments { L"--SkipUpdate", L"--skipRelax=1", L"x--quiet", L"--offlineMode" };
    EXPECT_FALSE(hasArgument(arguments, L"--skipUpdate"));
    EXPECT_FALSE(hasArgument(arguments, L"--skipRelax"));
    EXPECT_FALSE(hasArgument(arguments, L"--quiet"));
    EXPECT_TRUE(hasArgument(arguments, L"--offlineMode"));
}

TEST(CommandLineTest, QuotedArgumentList)
{
    EXPECT_EQ(quotedArgumentList({}), L"[]");
    EXPECT_EQ(quotedArgumentList({ L"a" }), L"[\"a\"]");
    EXPECT_EQ(quotedArgumentList({ L"--quiet", L"install", L"" }), L"[\"--quiet\", \"install\", \"\"]");
}

class HandOverMessageTest : public testing::TestWithParam<Words> { };

TEST_P(HandOverMessageTest, ArgumentsSurviveTheTrip)
{
    EXPECT_EQ(parseHandOverMessage(formatHandOverMessage(GetParam())), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Lists, HandOverMessageTest,
    testing::Values(Words { L"one" }, Words { L"a", L"", L"b" }, Words { L"", L"" },
        Words { L"/opt/Vostrelind Installer", L"Vostrelind", L"Ünïcödé [ab12]" }));

TEST(HandOverMessageTest, WireFormat)
{
    EXPECT_EQ(formatHandOverMessage({ L"a", L"b" }), std::string("a\0b", 3));
    EXPECT_EQ(formatHandOverMessage({ L"é" }), "\xc3\xa9");
    // An empty message is one empty argument.
    EXPECT_EQ(parseHandOverMessage(""), Words { L"" });
}

} // namespace
