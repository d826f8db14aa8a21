/*
 * Checks the text helpers on exact inputs: prefix and suffix tests, trim's fixed whitespace set,
 * split with the trim and drop-empty options, join with any separator including NUL, ASCII case
 * mapping, and naturalCompare, which orders digit runs by value and returns -1, 0 or 1.
 */
#include "common/system/TextHelpers.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

TEST(TextHelpers, PrefixesAndSuffixes)
{
    // An empty prefix matches any text.
    EXPECT_TRUE(startsWith(L"abc", L""));
    EXPECT_TRUE(startsWith(L"abc", L"ab"));
    EXPECT_FALSE(startsWith(L"ab", L"abc"));
    EXPECT_TRUE(endsWith(L"abc", L"bc"));
    EXPECT_FALSE(endsWith(L"bc", L"abc"));
    // The narrow std::string overloads follow the same rules as the wide ones.
    EXPECT_TRUE(endsWith(std::string("core_64"), std::string("_64")));
    EXPECT_FALSE(endsWith(std::string("4"), std::string("_64")));
}

TEST(TextHelpers, TrimRemovesOnlyItsOwnSet)
{
    // Trimmed: space, tab, CR, LF, U+2000 and U+3000. Kept: no-break space U+00A0, vertical tab
    // U+000B and figure space U+2007.
    EXPECT_EQ(trim(L"\u00A0x\u00A0"), L"\u00A0x\u00A0");
    EXPECT_EQ(trim(L"\u2000x\u3000"), L"x");
    EXPECT_EQ(trim(L" \t\r\n"), L"");
    EXPECT_EQ(trim(L"\u000Bx\u2007"), L"\u000Bx\u2007");
    EXPECT_EQ(trim(L" a b "), L"a b");
    EXPECT_EQ(trim(L""), L"");
}

struct SplitCase {
    const wchar_t* text;
    bool trimPieces;
    bool dropEmpty;
    std::vector<std::wstring> pieces;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsAtEverySeparator)
{
    EXPECT_EQ(split(GetParam().text, L';', GetParam().trimPieces, GetParam().dropEmpty), GetParam().pieces);
}

// "a; b;;" trimmed with empties dropped gives a and b, or four pieces when empties are kept. An
// empty text gives one empty piece unless empties are dropped. ";;" gives three empty pieces.
INSTANTIATE_TEST_SUITE_P(Table, Split,
                         testing::Values(SplitCase{L"a; b;;", true, true, {L"a", L"b"}},
                                         SplitCase{L"a; b;;", true, false, {L"a", L"b", L"", L""}},
                                         SplitCase{L"a; b", false, false, {L"a", L" b"}},
                                         SplitCase{L"a;", false, false, {L"a", L""}},
                                         SplitCase{L"", false, false, {L""}}, SplitCase{L"", false, true, {}},
                                         SplitCase{L";;", false, false, {L"", L"", L""}}));

TEST(TextHelpers, JoinPutsTheSeparatorBetweenPieces)
{
    EXPECT_EQ(join({}, L","), L"");
    EXPECT_EQ(join({L"a"}, L","), L"a");
    // The expected value is built with an explicit length of 4, because a literal would end at the
    // first NUL.
    EXPECT_EQ(join({L"a", L"", L"b"}, std::wstring(1, L'\0')), std::wstring(L"a\0\0b", 4));
}

TEST(TextHelpers, CaseMappingOfAscii)
{
    EXPECT_EQ(toUpper(L'a'), L'A');
    EXPECT_EQ(toLower(L'Q'), L'q');
    EXPECT_EQ(toLower(L"MiXeD 42"), L"mixed 42");
}

struct OrderCase {
    const wchar_t* first;
    const wchar_t* second;
};

class NaturalOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(NaturalOrder, FirstComesBeforeSecond)
{
    // Exactly -1 and 1 are expected, not just any negative or positive value.
    EXPECT_EQ(naturalCompare(GetParam().first, GetParam().second), -1);
    EXPECT_EQ(naturalCompare(GetParam().second, GetParam().first), 1);
}

// "file2" comes before "file02" even though the numbers are equal. Long digit runs still compare
// by value. "Bass 2" before "bass 10" shows that the number decides, not the differing capital
// letter.
INSTANTIATE_TEST_SUITE_P(Table, NaturalOrder,
                         testing::Values(OrderCase{L"file9", L"file10"}, OrderCase{L"file2", L"file02"},
                                         OrderCase{L"file", L"file2"}, OrderCase{L"9", L"10"},
                                         OrderCase{L"", L"a"}, OrderCase{L"a1b", L"a1c"},
                                         OrderCase{L"x123", L"x1234567890123456789012345"},
                                         OrderCase{L"x99999999999999999999999", L"x99999999999999999999999a"},
                                         OrderCase{L"x18446744073709551616", L"x18446744073709551617"},
                                         OrderCase{L"Bass 2", L"bass 10"}));

TEST(NaturalCompare, EqualRunsFallBackToWholeStringCollation)
{
    // Only strings with no difference anywhere compare equal. Texts that differ only in case fall
    // through to a whole-string comparison whose direction is not fixed here, only its sign
    // symmetry.
    EXPECT_EQ(naturalCompare(L"abc", L"abc"), 0);
    EXPECT_EQ(naturalCompare(L"12", L"12"), 0);
    const int forward = naturalCompare(L"Abc", L"abc");
    EXPECT_NE(forward, 0);
    EXPECT_EQ(naturalCompare(L"abc", L"Abc"), -forward);
}

} // namespace
