/*
 * Table-driven checks that urlEscape keeps letters, digits and !()*-._~ and turns every other
 * UTF-8 byte into % with two lowercase hex digits, zero-padded, so é gives %c3%a9 and newline %0a.
 */
#include "common/account/UrlEscape.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

struct EscapeCase {
    const char* name;
    std::wstring text;
    std::wstring expected;
};

// Each case's name becomes the test name suffix through the printer passed to the instantiation.
class UrlEscapeTest : public testing::TestWithParam<EscapeCase> { };

TEST_P(UrlEscapeTest, EscapesEveryByteButTheKeptOnes)
{
    EXPECT_EQ(urlEscape(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlEscapeTest,
    testing::Values(EscapeCase { "empty", L"", L"" }, EscapeCase { "lettersAndDigits", L"AZaz09", L"AZaz09" },
        EscapeCase { "keptPunctuation", L"!()*-._~", L"!()*-._~" },
        EscapeCase { "blankApostrophePlus", L"a b'c+d", L"a%20b%27c%2bd" },
        EscapeCase { "queryCharacters", L"a&b=c?d#e/f%", L"a%26b%3dc%3fd%23e%2ff%25" },
        EscapeCase { "controlBytesZeroPadded", L"\n\t", L"%0a%09" },
        EscapeCase { "twoByteLetter", L"\u00e9", L"%c3%a9" },
        EscapeCase { "fourByteLetter", L"\U0001F600", L"%f0%9f%98%80" },
        EscapeCase { "emailAddress", L"a.b+c@x.test", L"a.b%2bc%40x.test" }),
    [](const auto& info) { return info.param.name; });

} // namespace
