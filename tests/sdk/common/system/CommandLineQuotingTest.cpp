/*
 * Checks how a single argument is quoted so that a command-line splitter gets it back, and how
 * quoted arguments are joined. The table sets the rules. An argument is quoted only when it is
 * empty or holds a blank, tab, line feed, vertical tab or quote. Backslashes are doubled only
 * before a quote or before the closing quote. Any other backslash stays as it is.
 */
#include "common/system/CommandLineQuoting.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

struct QuoteCase {
    const char* name;
    std::wstring argument;
    std::wstring quoted;
};

class QuoteArgument : public testing::TestWithParam<QuoteCase> { };

TEST_P(QuoteArgument, GivesTheSplitterForm)
{
    EXPECT_EQ(quoteCommandLineArgument(GetParam().argument), GetParam().quoted);
}

// The argument a\"b becomes "a\\\"b": the backslash before the quote doubles, and the quote gets
// one of its own.
INSTANTIATE_TEST_SUITE_P(Table, QuoteArgument,
    testing::Values(QuoteCase { "plain", L"abc", L"abc" }, QuoteCase { "blank", L"a b", L"\"a b\"" },
        QuoteCase { "backslashAlone", L"a\\b", L"a\\b" }, QuoteCase { "quote", L"a\"b", L"\"a\\\"b\"" },
        QuoteCase { "trailingBackslashDoubled", L"a b\\", L"\"a b\\\\\"" },
        QuoteCase { "trailingBackslashesDoubled", L"a b\\\\", L"\"a b\\\\\\\\\"" },
        QuoteCase { "backslashBeforeQuote", L"a\\\"b", L"\"a\\\\\\\"b\"" },
        QuoteCase { "backslashesBeforeOtherKept", L"\\\\x y", L"\"\\\\x y\"" }, QuoteCase { "empty", L"", L"\"\"" },
        QuoteCase { "tab", L"a\tb", L"\"a\tb\"" }, QuoteCase { "lineFeed", L"a\nb", L"\"a\nb\"" },
        QuoteCase { "verticalTab", L"a\vb", L"\"a\vb\"" },
        QuoteCase { "wideCharacters", L"\u4E2D\u6587", L"\u4E2D\u6587" },
        QuoteCase { "onlyQuote", L"\"", L"\"\\\"\"" }),
    [](const auto& info) { return info.param.name; });

TEST(JoinCommandLineArguments, JoinsQuotedArgumentsWithSingleBlanks)
{
    EXPECT_EQ(joinCommandLineArguments({ L"--commandClient", L"1234", L"vld-pipe-5f3a" }),
        L"--commandClient 1234 vld-pipe-5f3a");
    // An empty argument still takes its place as "", so the number of arguments survives the
    // split.
    EXPECT_EQ(joinCommandLineArguments({ L"", L"a b", L"c" }), L"\"\" \"a b\" c");
    EXPECT_EQ(joinCommandLineArguments({}), L"");
}

} // namespace
