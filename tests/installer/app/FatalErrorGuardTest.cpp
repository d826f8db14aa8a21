// What the user and the log see when a run ends with an exception.

#include "common/app/FatalErrorGuard.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

using namespace vld;

namespace {

// Matches whole lines only: a warning with extra text before or after the expected line does not
// count.
bool hasWarning(const test::LogCapture& log, const std::wstring& line)
{
    const auto warnings = log.warnings();
    return std::find(warnings.begin(), warnings.end(), line) != warnings.end();
}

// What the presenter was last asked to show, kept so the test can check caption and text after
// runGuarded has returned.
struct Box {
    std::wstring caption;
    std::wstring text;
};

// One row of the table: the body runGuarded calls, the code it must return, the exact warning
// expected in the log, and the text expected after the apology. An empty warning marks a body that
// ends normally, where no box may be shown.
struct GuardCase {
    const char* label;
    std::function<int()> body;
    int result;
    std::wstring warning;
    std::wstring boxDetail;
};

class FatalErrorGuardTest : public testing::TestWithParam<GuardCase> { };

TEST_P(FatalErrorGuardTest, LogsShowsAndEnds)
{
    const GuardCase& c = GetParam();
    test::LogCapture log;
    std::optional<Box> shown;
    // The presenter only records its arguments; shown stays empty if runGuarded never calls it.
    const int result = runGuarded(c.body, [&](const std::wstring& caption, const std::wstring& text) {
        shown = Box { caption, text };
    });
    EXPECT_EQ(result, c.result);
    if (c.warning.empty()) {
        EXPECT_FALSE(shown);
        return;
    }
    EXPECT_TRUE(hasWarning(log, c.warning));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->caption, L"Fatal error");
    // The box text is the apology followed by the detail: the exception's message for a
    // std::exception ("disk on fire"), or "Unknown error." when an int is thrown.
    EXPECT_EQ(shown->text, fatalErrorApology() + c.boxDetail);
}

INSTANTIATE_TEST_SUITE_P(Bodies, FatalErrorGuardTest,
    testing::Values(GuardCase { "returns", [] { return 2; }, 2, L"", L"" },
        GuardCase { "standardException", []() -> int { throw std::runtime_error("disk on fire"); }, -1,
            L"Fatal error: std::exception: 'disk on fire'", L"disk on fire" },
        GuardCase { "otherException", []() -> int { throw 42; }, -1, L"Fatal Unknown Error.", L"Unknown error." }),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.label); });

// With an empty presenter function runGuarded still writes the warning and returns -1; there is
// just no box to show.
TEST(FatalErrorGuardTest, WithoutPresenterOnlyTheLineAndTheCode)
{
    test::LogCapture log;
    EXPECT_EQ(runGuarded([]() -> int { throw std::runtime_error("quiet failure"); }, {}), -1);
    EXPECT_TRUE(hasWarning(log, L"Fatal error: std::exception: 'quiet failure'"));
}

// The whole text is compared, with supportAddress spliced into its middle and a blank line ending
// it, so any detail appended to it starts on a line of its own.
TEST(FatalErrorGuardTest, ApologyNamesTheProgramAndTheSupportAddress)
{
    EXPECT_EQ(fatalErrorApology(),
        std::wstring(L"Vostrelind Installer cannot continue, we are very sorry for the inconvenience.\nPlease contact ")
            + supportAddress + L" with the following information:\n\n");
}

} // namespace
