/*
 * Checks maskUrlCredentials against a table, one named test per row through the name field. Each
 * row gives an input and its exact expected output, so a row shows both what is masked and that
 * the text around it is kept unchanged.
 */
#include "common/system/UrlMasking.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

struct MaskCase {
    const char* name;
    std::wstring text;
    std::wstring expected;
};

class MaskCredentials : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskCredentials, HidesOnlyTheSecretValues)
{
    EXPECT_EQ(maskUrlCredentials(GetParam().text), GetParam().expected);
}

// The rows show the rules. The value of session_id, install_id or email becomes *** up to the next
// & or blank, and an empty value stays empty. A name must match whole, so my_session_id and emails
// are kept. A name with no ? before it is not treated as a query parameter.
INSTANTIATE_TEST_SUITE_P(
    Table, MaskCredentials,
    testing::Values(
        MaskCase{"session", L"https://a.test/data/getSession?session_id=abc&quicksync=true",
                 L"https://a.test/data/getSession?session_id=***&quicksync=true"},
        MaskCase{"claim", L"claimInstall?session_id=a&install_id=b", L"claimInstall?session_id=***&install_id=***"},
        MaskCase{"email", L"registerEmail?session_id=s&email=me%40x.test", L"registerEmail?session_id=***&email=***"},
        MaskCase{"emptyValueStaysEmpty", L"getSession?session_id=&affiliate=7", L"getSession?session_id=&affiliate=7"},
        MaskCase{"otherParametersKept", L"x?my_session_id=1&emails=2", L"x?my_session_id=1&emails=2"},
        MaskCase{"endsAtBlank", L"GET x?email=a@b.test failed", L"GET x?email=*** failed"},
        MaskCase{"notAParameter", L"session_id=abc", L"session_id=abc"},
        MaskCase{"noAddress", L"Startup: Load session", L"Startup: Load session"}),
    [](const auto& info) { return info.param.name; });

} // namespace
