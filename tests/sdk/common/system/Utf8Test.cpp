/*
 * Tests the UTF-8 helpers in both directions. Table rows round-trip text at each boundary where
 * the encoded length changes, and a full sweep round-trips every scalar value. Further rows fix
 * how malformed bytes and unencodable wide values become U+FFFD. The line helpers are then checked
 * on how they split, decode and end lines on standard streams.
 */
#include "common/system/Utf8.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vld;

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::wstring text;
};

class Utf8RoundTrip : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8RoundTrip, EncodesAndDecodes)
{
    EXPECT_EQ(toUtf8(GetParam().text), GetParam().bytes);
    EXPECT_EQ(fromUtf8(GetParam().bytes), GetParam().text);
}

// U+07FF is the last two-byte value, U+FFFF the last three-byte one and U+10000 the first
// four-byte one. The embedded-NUL row builds both strings with explicit lengths, so the NUL is not
// taken as their end.
INSTANTIATE_TEST_SUITE_P(Table, Utf8RoundTrip,
                         testing::Values(Utf8Case{"empty", "", L""}, Utf8Case{"ascii", "abc", L"abc"},
                                         Utf8Case{"eAcute", "\xC3\xA9", L"\u00E9"},
                                         Utf8Case{"twoByteMax", "\xDF\xBF", L"\u07FF"},
                                         Utf8Case{"threeByte", "\xE2\x82\xAC", L"\u20AC"},
                                         Utf8Case{"lastBmp", "\xEF\xBF\xBF", L"\uFFFF"},
                                         Utf8Case{"firstAstral", "\xF0\x90\x80\x80", L"\U00010000"},
                                         Utf8Case{"lastCodePoint", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
                                         Utf8Case{"embeddedNul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
                         [](const auto& info) { return info.param.name; });

TEST(Utf8, EveryValidCodePointRoundTrips)
{
    std::wstring all;
    // The loop only ends if wchar_t can hold 0x10FFFF, as where it is 32 bits wide. Surrogates are
    // left out because toUtf8 turns each one into U+FFFD, so they would not come back unchanged.
    for (wchar_t c = 0; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(c);
    }
    EXPECT_EQ(fromUtf8(toUtf8(all)), all);
}

struct InvalidCase {
    const char* name;
    std::string bytes;
    std::wstring expected;
};

class Utf8Invalid : public testing::TestWithParam<InvalidCase> {};

TEST_P(Utf8Invalid, BecomesReplacementCharacters)
{
    EXPECT_EQ(fromUtf8(GetParam().bytes), GetParam().expected);
}

// A byte that cannot start or continue a valid sequence becomes its own U+FFFD, so an overlong,
// surrogate or out-of-range sequence of n bytes gives n replacements. A sequence that is valid but
// cut short, by the end of input or by an ASCII byte, gives one U+FFFD, and the byte that follows
// is still decoded.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Invalid,
    testing::Values(InvalidCase{"loneFF", "\xFF", L"\uFFFD"}, InvalidCase{"loneContinuation", "\x80x", L"\uFFFDx"},
                    InvalidCase{"overlongSlash", "\xC0\xAF", L"\uFFFD\uFFFD"},
                    InvalidCase{"overlongThreeByte", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
                    InvalidCase{"encodedSurrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
                    InvalidCase{"aboveMaximum", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    InvalidCase{"truncatedAtEnd", "a\xE2\x82", L"a\uFFFD"},
                    InvalidCase{"truncatedBeforeAscii", "\xE2\x82z", L"\uFFFDz"},
                    InvalidCase{"fiveByteLead", "\xF8\x88\x80\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return info.param.name; });

TEST(Utf8, InvalidWideCodePointsBecomeReplacementCharacters)
{
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(toUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), replacement);
    EXPECT_EQ(toUtf8(std::wstring(1, static_cast<wchar_t>(0xDFFF))), replacement);
    EXPECT_EQ(toUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), replacement);
}

TEST(ReadLine, RunsOfLineEndsEndOneLine)
{
    // A whole run of CR and LF ends one line, so the blank line between a and b is never returned.
    // Once the stream is exhausted, readLine gives an empty string.
    std::istringstream in("a\r\n\r\nb");
    EXPECT_EQ(readLine(in), L"a");
    EXPECT_EQ(readLine(in), L"b");
    EXPECT_EQ(readLine(in), L"");
}

TEST(ReadLine, EmptyFirstLineAndDecoding)
{
    // A line end at the very start ends an empty first line. A lone CR ends a line just as LF
    // does, and each line's bytes are decoded from UTF-8.
    std::istringstream in("\n\xC3\xA9\rx");
    EXPECT_EQ(readLine(in), L"");
    EXPECT_EQ(readLine(in), L"\u00E9");
    EXPECT_EQ(readLine(in), L"x");
}

TEST(WriteLine, WritesUtf8AndOneLineFeed)
{
    // writeLine encodes the text as UTF-8 and ends each line with a single LF, even when the text
    // is empty.
    std::ostringstream out;
    writeLine(out, L"");
    writeLine(out, L"\u00E9");
    EXPECT_EQ(out.str(), "\n\xC3\xA9\n");
}

TEST(AppendUtf8, InsertsDecodedText)
{
    // appendUtf8 adds the decoded text after whatever the wide stream already holds.
    std::wostringstream out;
    out << L"x=";
    appendUtf8(out, "\xC3\xA9");
    EXPECT_EQ(out.str(), L"x=\u00E9");
}

} // namespace
