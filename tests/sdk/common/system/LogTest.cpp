/*
 * Tests the log writer. It checks the exact line format and the process tag, that the level filter
 * applies to the file but not to the log event, that credentials in query strings are masked, and
 * that two processes appending at once keep whole lines. Helper processes started through the
 * child-process support check that the first line of a process empties an oversized file and that
 * nothing is written once the file has been deleted.
 */
#include "common/system/Log.h"

#include "support/ChildProcess.h"
#include "support/FileContent.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Fills the file with exactly size bytes of 'x' in blocks of at most 1 MiB, creating missing
// folders first; the size test uses it to place the log right at or just over its limit.
void writeBytes(const fs::path& path, std::size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, 'x');
    while (size > 0) {
        const std::size_t n = std::min(size, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        size -= n;
    }
}

TEST(Log, FormatsTheLineExactly)
{
    std::tm time{};
    // std::tm counts years from 1900 and months from zero, so tm_mon 4 is May and the expected
    // date reads 2024-05-01.
    time.tm_year = 2024 - 1900;
    time.tm_mon = 4;
    time.tm_mday = 1;
    time.tm_hour = 13;
    time.tm_min = 45;
    time.tm_sec = 10;
    EXPECT_EQ(formatLogLine(time, 9876, L":INFO] ", L"Started"),
              L"[2024-05-01 13:45:10:" + logProcessTag() + L"~9876:INFO] Started\n");
    // An embedded newline is copied as is, and a single newline is still added at the end.
    EXPECT_EQ(formatLogLine(time, 1, L":WARN] ", L"a\nb"),
              L"[2024-05-01 13:45:10:" + logProcessTag() + L"~1:WARN] a\nb\n");
}

TEST(Log, ProcessTagIsTheExecutableStemAndProcessId)
{
    // The tag is the executable name without extension, a space and the process id, so this
    // depends on the name of the test binary.
    EXPECT_EQ(logProcessTag(), L"test_sdk_common_system " + std::to_wstring(getpid()));
}

TEST(Log, WritesLevelsAndAlwaysAnnounces)
{
    std::vector<std::pair<int, std::wstring>> announced;
    auto token = makePtr<int>();
    logEvent().connect(token, [&](int level, const wchar_t* text) { announced.emplace_back(level, text); });
    // At level 1 only warnings reach the file; the event still fires for the suppressed
    // information line, which is why three events arrive and the first one carries level 2.
    logLevel = 1;
    logInfo(L"hidden information");
    logWarning(L"visible warning");
    logLevel = 2;
    logInfoLine("visible ", std::wstring(L"information "), 42);
    logEvent().disconnect(token);

    const std::wstring log = readLogFile();
    EXPECT_EQ(log.find(L"hidden information"), std::wstring::npos);
    EXPECT_NE(log.find(L":WARN] visible warning\n"), std::wstring::npos);
    EXPECT_NE(log.find(L":INFO] visible information 42\n"), std::wstring::npos);
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[0], std::make_pair(2, std::wstring(L"hidden information")));
    EXPECT_EQ(announced[1].first, 1);
}

TEST(Log, MasksCredentialsInAddresses)
{
    std::wstring announced;
    auto token = makePtr<int>();
    logEvent().connect(token, [&](int, const wchar_t* text) { announced = text; });
    logInfoLine("Requesting ", std::wstring(L"https://x.test/data/claimInstall?session_id=s3cr3t&install_id=abc"));
    logEvent().disconnect(token);
    // Only the values of session_id and install_id become ***; the keys and the rest of the
    // address stay, both in the event and in the file.
    EXPECT_EQ(announced, L"Requesting https://x.test/data/claimInstall?session_id=***&install_id=***");
    const std::wstring log = readLogFile();
    EXPECT_EQ(log.find(L"s3cr3t"), std::wstring::npos);
    EXPECT_NE(log.find(L"claimInstall?session_id=***&install_id=***\n"), std::wstring::npos);
}

TEST(Log, ReadLogFileWithoutAFileIsEmpty)
{
    fs::path missing = logFilePath();
    // The log file is shared by every test in this process, so the check only means something if
    // no earlier test has written it.
    if (fs::exists(missing))
        GTEST_SKIP() << "this process has written its log already";
    EXPECT_EQ(readLogFile(), L"");
}

TEST(Log, TwoProcessesAppendWholeLines)
{
    // Two helpers write 10000 lines each at the same time; each line must parse whole, and per tag
    // the line numbers must run 0, 1, 2 … without gaps, so any split, lost or interleaved write
    // fails.
    constexpr int linesEach = 10000;
    const int first = test::startHelper("log_writer", {"lines", std::to_string(linesEach), "A"});
    const int second = test::startHelper("log_writer", {"lines", std::to_string(linesEach), "B"});
    ASSERT_EQ(test::waitForExit(first), 0);
    ASSERT_EQ(test::waitForExit(second), 0);

    const std::regex shape(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:log_writer (\d+)~\d+:INFO\] line (\d+) from ([AB]))");
    std::map<std::string, int> nextLine{{"A", 0}, {"B", 0}};
    std::map<std::string, std::string> processOf;
    std::istringstream in(readFile(logFilePath()));
    std::string line;
    int helperLines = 0;
    while (std::getline(in, line)) {
        // Lines written by this test process itself are skipped; only helper lines are checked.
        if (line.find(":log_writer ") == std::string::npos)
            continue;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        const std::string tag = match[3];
        EXPECT_EQ(std::stoi(match[2]), nextLine[tag]++) << line;
        // The first line of a tag records its process id; every later line of that tag must carry
        // the same id, and the two tags must differ.
        if (processOf.count(tag) == 0)
            processOf[tag] = match[1];
        EXPECT_EQ(processOf[tag], match[1].str());
        ++helperLines;
    }
    EXPECT_EQ(helperLines, 2 * linesEach);
    EXPECT_NE(processOf["A"], processOf["B"]);
}

// existingSize is how many bytes sit in the log before the helper writes its single line; emptied
// says whether that line should replace them.
struct SizeCase {
    const char* name;
    std::size_t existingSize;
    bool emptied;
};

class LogSizeLimit : public testing::TestWithParam<SizeCase> {};

TEST_P(LogSizeLimit, FirstLineOfAProcessEmptiesAnOversizedLog)
{
    const fs::path path = logFilePath();
    writeBytes(path, GetParam().existingSize);
    ASSERT_EQ(test::waitForExit(test::startHelper("log_writer", {"lines", "1", "A"})), 0);
    const std::string content = readFile(path);
    // An emptied file starts with the helper's line and stays small. Otherwise the old bytes stay
    // and the new line begins right after them.
    if (GetParam().emptied) {
        EXPECT_EQ(content.front(), '[');
        EXPECT_NE(content.find("line 0 from A\n"), std::string::npos);
        EXPECT_LT(content.size(), 200u);
    } else {
        EXPECT_GT(content.size(), GetParam().existingSize);
        EXPECT_EQ(content.substr(GetParam().existingSize, 1), "[");
    }
    fs::remove(path);
}

// The limit is exclusive: a file of exactly maximumLogSize bytes is appended to, and one byte more
// empties it.
INSTANTIATE_TEST_SUITE_P(Table, LogSizeLimit,
                         testing::Values(SizeCase{"overLimit", maximumLogSize + 1, true},
                                         SizeCase{"atLimit", maximumLogSize, false}),
                         [](const auto& info) { return info.param.name; });

TEST(Log, NothingIsWrittenAfterTheLogWasDeleted)
{
    const fs::path path = logFilePath();
    ASSERT_EQ(test::waitForExit(test::startHelper("log_writer", {"close-then-warn"})), 0);
    // The helper's mode name and this check expect that its warning did not recreate the deleted
    // file.
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
