/*
 * Checks the Content-Range header of a partial reply against what has already been written.
 * received is the output's length so far, and knownLength is the total from the first reply, or -1
 * when that is unknown. A passing check gives how many leading bytes of the reply to skip and the
 * total. A failing check gives a message that quotes the part it could not read.
 */
#include "common/system/ContentRange.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

struct RangeCase {
    const char* name;
    std::wstring value;
    std::int64_t received;
    std::int64_t knownLength;
    // Empty when the check passes.
    std::wstring failure;
    // The defaults of a passing row: nothing skipped and no total known.
    std::int64_t skip = 0;
    std::int64_t total = -1;
};

class ContentRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(ContentRangeTest, ChecksThePartialReplyAgainstTheOutput)
{
    const RangeCase& c = GetParam();
    const Result<ContentRangeCheck> check = checkContentRange(c.value, c.received, c.knownLength);
    if (!c.failure.empty()) {
        ASSERT_FALSE(check.ok());
        EXPECT_EQ(check.error().getMessage(), c.failure);
        return;
    }
    ASSERT_TRUE(check.ok()) << check.error().toString();
    EXPECT_EQ(check.value().skip, c.skip);
    EXPECT_EQ(check.value().total, c.total);
}

// In Overlap, 150 bytes are held and the reply starts at 100, so 150 - 100 = 50 bytes are skipped.
// In Gap, a start of 200 against 150 held leaves bytes 150 to 200 missing. A total that differs
// from the known length fails, while an unknown length of -1 takes the reply's total. After a
// failed unit, the quoted text starts past the unit.
INSTANTIATE_TEST_SUITE_P(
    Values, ContentRangeTest,
    testing::Values(
        RangeCase{"Empty", L"  ", 0, 0, L"Got empty Content-Range"},
        RangeCase{"OtherUnit", L"items 0-9/10", 0, 0, L"Could not parse unit in Content-Range 'items 0-9/10'"},
        RangeCase{"NoSize", L"bytes 0-99", 0, 0, L"Could not find size in Content-Range '0-99'"},
        RangeCase{"UnitAlone", L"bytes", 0, 0, L"Could not find size in Content-Range ''"},
        RangeCase{"BadSize", L"bytes 0-99/abc", 0, 0, L"Could not parse size in Content-Range '0-99/abc'"},
        RangeCase{"SizeOutOfRange", L"bytes 0-99/99999999999999999999", 0, 0,
                  L"Could not parse size in Content-Range '0-99/99999999999999999999'"},
        RangeCase{"NoRange", L"bytes 5/*", 0, 0, L"Could not parse range in Content-Range '5/*'"},
        RangeCase{"BadStart", L"bytes x-9/10", 0, 0, L"Could not parse range start in Content-Range 'x-9/10'"},
        RangeCase{"BadEnd", L"bytes 0-/10", 0, 0, L"Could not parse range end in Content-Range '0-/10'"},
        RangeCase{"Overlap", L"bytes 100-199/*", 150, 0, L"", 50, -1},
        RangeCase{"Gap", L"bytes 200-299/*", 150, 0, L"Missing content in partial request (150-200)"},
        RangeCase{"ResumeWithKnownTotal", L"bytes 400-999/1000", 400, 1000, L"", 0, 1000},
        RangeCase{"ResumeWithUnknownLength", L"bytes 400-999/1000", 400, -1, L"", 0, 1000},
        RangeCase{"TotalDiffersFromFirstReply", L"bytes 400-999/2000", 400, 1000,
                  L"Mismatching content size in Content-Range (1000/2000)"},
        RangeCase{"BeyondFourGiB", L"bytes 5000000000-5999999999/6000000000", 5000000000, 6000000000, L"", 0,
                  6000000000}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

} // namespace
