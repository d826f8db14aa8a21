/*
 * Tests that the affiliate code is taken from the start arguments or from the stored file, and is
 * written back to that file in the data folder. Each test starts with no affiliate file. Expected
 * file bytes are built with stored and compared with what readFile finds after initFromArguments,
 * save or load. Table cases cover which argument wins, damaged files that leave the code empty
 * with one load warning, exact round trips of awkward strings, a save that fails, and a link
 * planted by another account, which must be replaced and not followed.
 */
#include "common/account/AffiliateManager.h"
#include "common/system/PathLayout.h"

#include "support/FileContent.h"
#include "support/LogCapture.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

// Lays out a code the way the tests expect the file to hold it: a four-byte little-endian length,
// then the UTF-8 bytes. For "abc" that is 03 00 00 00 followed by "abc".
std::string stored(const std::string& utf8)
{
    const auto n = static_cast<std::uint32_t>(utf8.size());
    return bytes({ static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF), static_cast<int>((n >> 16) & 0xFF),
               static_cast<int>(n >> 24) })
        + utf8;
}

fs::path affiliateFile()
{
    return PathLayout::get().affiliateFilePath();
}

// Returns nullopt when the file cannot be opened, so a case that expects bytes fails if nothing
// was written.
std::optional<std::string> readFile()
{
    std::ifstream in(affiliateFile().string(), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& content)
{
    std::ofstream(affiliateFile().string(), std::ios::binary | std::ios::trunc) << content;
}

class AffiliateManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Uses remove_all rather than remove, since the failing-save test leaves a folder at the
        // file's path.
        fs::create_directories(PathLayout::get().dataFolder);
        fs::remove_all(affiliateFile());
    }
};

struct StartCase {
    const char* name;
    std::vector<std::wstring> arguments;
    // The file before the start; none when absent.
    std::optional<std::string> before;
    std::wstring code;
    std::string after;
    // The one warning expected, when a load fails.
    std::wstring warning = {};
};

class AffiliateStart : public AffiliateManagerTest, public testing::WithParamInterface<StartCase> { };

// The file is written before the manager exists, so initFromArguments finds it. The file is
// checked in every case, so a failed load must leave the damaged bytes as they were: in those rows
// after equals before.
TEST_P(AffiliateStart, TakesTheCodeFromArgumentsOrFile)
{
    const StartCase& c = GetParam();
    if (c.before)
        writeFile(*c.before);
    LogCapture log;
    AffiliateManager manager;
    manager.initFromArguments(c.arguments);

    EXPECT_EQ(manager.code, c.code);
    EXPECT_EQ(readFile(), c.after);
    const auto warnings = log.warnings();
    if (c.warning.empty()) {
        EXPECT_TRUE(warnings.empty());
    } else {
        ASSERT_EQ(warnings.size(), 1u);
        // rfind at position 0 is a prefix test, so only the start of the warning is fixed and the
        // text after it may vary.
        EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
    }
}

const std::wstring loadFailure = L"Could not load affiliate file: ";

// An argument counts as a code only when it is wrapped in parentheses, and the first such argument
// wins. Without one the stored code stays, and with neither an argument nor a file, an empty code
// is stored. In hugeCountRefused the count reads as 0xFFFFFFF0, far past the six bytes the file
// holds.
INSTANTIATE_TEST_SUITE_P(Table, AffiliateStart,
    testing::Values(
        StartCase { "firstCodeArgumentWins", { L"x", L"(abc)", L"(def)" }, std::nullopt, L"abc", stored("abc") },
        StartCase { "argumentReplacesStoredCode", { L"(new)" }, stored("old"), L"new", stored("new") },
        StartCase { "emptyArgumentClearsStoredCode", { L"()" }, stored("old"), L"", stored("") },
        StartCase {
            "halfParenthesesAreNoCode", { L"(abc", L"abc)", L"(", L")" }, stored("kept"), L"kept", stored("kept") },
        StartCase { "noArgumentNoFileStoresEmpty", { L"x" }, std::nullopt, L"", stored("") },
        StartCase { "nonAsciiArgument", { L"(caf\u00e9)" }, std::nullopt, L"caf\u00e9", stored("caf\xC3\xA9") },
        StartCase {
            "shortFileGivesEmpty", {}, bytes({ 5, 0, 0, 0 }) + "ab", L"", bytes({ 5, 0, 0, 0 }) + "ab", loadFailure },
        // The count is refused against the file's size before anything is read.
        StartCase { "hugeCountRefused", {}, bytes({ 0xF0, 0xFF, 0xFF, 0xFF }) + "ab", L"",
            bytes({ 0xF0, 0xFF, 0xFF, 0xFF }) + "ab", loadFailure + L"readDataFromStream: Data longer than maxLength" },
        StartCase { "countOnlyFile", {}, bytes({ 1, 0, 0, 0 }), L"", bytes({ 1, 0, 0, 0 }), loadFailure },
        StartCase { "cutCount", {}, bytes({ 3, 0 }), L"", bytes({ 3, 0 }), loadFailure },
        StartCase { "emptyFile", {}, std::string(), L"", std::string(), loadFailure }),
    [](const auto& info) { return info.param.name; });

class AffiliateRoundTrip : public AffiliateManagerTest, public testing::WithParamInterface<std::wstring> { };

TEST_P(AffiliateRoundTrip, ReadsBackExactlyAsStored)
{
    AffiliateManager writer;
    writer.code = GetParam();
    writer.save();
    AffiliateManager reader;
    // The stale value shows that load replaces the code, even with an empty one.
    reader.code = L"stale";
    reader.load();
    EXPECT_EQ(reader.code, GetParam());
}

// The embedded null checks that the stored length is used and not a terminator. 70000 single-byte
// characters need three count bytes: 70 11 01 00.
INSTANTIATE_TEST_SUITE_P(Table, AffiliateRoundTrip,
    testing::Values(std::wstring(), std::wstring(L"abc"), std::wstring(L"a\0b", 3),
        std::wstring(L"\u00ff\u0080\U0001F600 ()&="),
        // Counts whose bytes are 0x80, 0xFF and 0x01 0x01.
        std::wstring(0x80, L'x'), std::wstring(0xFF, L'y'), std::wstring(0x101, L'z'), std::wstring(70000, L'w')));

TEST_F(AffiliateManagerTest, ASaveThatFailsIsLoggedAndKeepsTheCode)
{
    // A folder at the file's path makes the save fail, yet the code from the argument is kept.
    fs::create_directories(affiliateFile());
    LogCapture log;
    AffiliateManager manager;
    manager.initFromArguments({ L"(abc)" });
    EXPECT_EQ(manager.code, L"abc");
    const auto warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(L"Could not save affiliate file: ", 0), 0u) << warnings[0];
}

// Another account may put a link at "affiliate" in the shared data folder:
// storing a code replaces the link and never writes where it points.
struct PlantedLinkCase {
    const char* name;
    // Whether the link's target exists, as a file of the user's.
    bool targetExists;
};

class AffiliatePlantedLink : public AffiliateManagerTest, public testing::WithParamInterface<PlantedLinkCase> { };

TEST_P(AffiliatePlantedLink, StoresTheCodeWithoutTouchingTheTarget)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant as another account";
    const fs::path target = makeScratchFolder("affiliate-target") / "precious";
    if (GetParam().targetExists)
        test::writeFile(target, "the user's own file");
    fs::create_symlink(target, affiliateFile());
    // The link is given to another account, so it is not the user's own.
    ASSERT_EQ(::lchown(affiliateFile().c_str(), 65534, 65534), 0);

    AffiliateManager manager;
    manager.initFromArguments({ L"(abc)" });

    EXPECT_EQ(manager.code, L"abc");
    // After the start, the name holds a regular file with the code, and the target is unchanged or
    // still absent.
    EXPECT_FALSE(fs::is_symlink(affiliateFile()));
    EXPECT_EQ(readFile(), stored("abc"));
    if (GetParam().targetExists)
        EXPECT_EQ(test::readFile(target), "the user's own file");
    else
        EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Table, AffiliatePlantedLink,
    testing::Values(
        PlantedLinkCase { "toAFileOfTheUsers", true }, PlantedLinkCase { "toWhereAFileWouldBeMade", false }),
    [](const auto& info) { return info.param.name; });

} // namespace
