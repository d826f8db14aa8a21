/*
 * Checks NumberFormatter on a table of flags, decimal digits, units and values, with the exact
 * wide text each should print. The cases cover round half to even, the U+2212 minus sign, a forced
 * plus, significant digits, kilo and milli prefixes joined to the unit by U+202F, adaptive
 * decimals, infinity and a result too long for the buffer.
 */
#include "common/system/NumberFormatter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vld;

namespace {

struct FormatCase {
    const char* name;
    // Built from the braced triple of flags, decimal or significant digit count, and unit text.
    NumberFormatter formatter;
    float value;
    std::wstring expected;
};

class Format : public testing::TestWithParam<FormatCase> {};

TEST_P(Format, PrintsTheExpectedText)
{
    EXPECT_EQ(GetParam().formatter.format(GetParam().value), GetParam().expected);
}

constexpr std::uint8_t significant = NumberFormatter::SignificantDigits;

// 0.5, 1.5 and 2.5 become 0, 2 and 2, so halves round to even. Negative values, including −0, use
// U+2212 rather than a hyphen. With three significant digits 1234.5 prints 1230, and with Kilo it
// prints 1.23 kB. Kilo divides only once, so 1e6 prints 1000 k. Milli turns 0.25 s into 250 ms.
// Adaptive decimals keep at least the given count, and infinity ignores prefixes. 3e38 with 80
// decimals does not fit the buffer and gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, Format,
    testing::Values(
        FormatCase{"halfToEven", {}, 0.5f, L"0"}, FormatCase{"oneAndHalf", {}, 1.5f, L"2"},
        FormatCase{"twoAndHalf", {}, 2.5f, L"2"}, FormatCase{"roundsDown", {}, 42.4f, L"42"},
        FormatCase{"roundsUp", {}, 99.5f, L"100"}, FormatCase{"minusSign", {}, -3.2f, L"\u22123"},
        FormatCase{"negativeZero", {}, -0.0f, L"\u22120"}, FormatCase{"zero", {}, 0.0f, L"0"},
        FormatCase{"decimals", {0, 2, L""}, 3.14159f, L"3.14"},
        FormatCase{"negativeDigitsCountAsZero", {0, -3, L""}, 3.7f, L"4"},
        FormatCase{"forcePlus", {NumberFormatter::ForcePlus, 1, L""}, 2.0f, L"+2.0"},
        FormatCase{"forcePlusNegative", {NumberFormatter::ForcePlus, 0, L""}, -2.0f, L"\u22122"},
        FormatCase{"significantWithUnit", {significant, 3, L"B"}, 1234.5f, L"1230\u202FB"},
        FormatCase{"significantKilo", {significant | NumberFormatter::Kilo, 3, L"B"}, 1234.5f, L"1.23\u202FkB"},
        FormatCase{"kiloOnlyOnce", {NumberFormatter::Kilo, 0, L""}, 1000000.0f, L"1000\u202Fk"},
        FormatCase{"milli", {NumberFormatter::Milli, 0, L"s"}, 0.25f, L"250\u202Fms"},
        FormatCase{"milliOfZero", {NumberFormatter::Milli, 0, L""}, 0.0f, L"0\u202Fm"},
        FormatCase{"adaptiveSmall", {NumberFormatter::AdaptiveDecimals, 0, L""}, 1.5f, L"1.5"},
        FormatCase{"adaptiveKeepsMinimum", {NumberFormatter::AdaptiveDecimals, 2, L""}, 1.0f, L"1.00"},
        FormatCase{"adaptiveLarge", {NumberFormatter::AdaptiveDecimals, 2, L""}, 123456.0f, L"123456.00"},
        FormatCase{"infinity", {}, std::numeric_limits<float>::infinity(), L"inf"},
        FormatCase{"infinityWithKilo", {NumberFormatter::Kilo, 0, L""}, std::numeric_limits<float>::infinity(),
                   L"inf"},
        FormatCase{"tooLongForTheBuffer", {0, 80, L""}, 3.0e38f, L""}),
    [](const auto& info) { return info.param.name; });

} // namespace
