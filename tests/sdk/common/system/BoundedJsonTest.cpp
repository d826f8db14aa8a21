/*
 * Tests the depth-bounded JSON reader. jsonNestingDepth counts bracket depth outside strings.
 * readBoundedJson rejects text nested too deeply with the same json_parser_error that malformed
 * text raises, and the error carries the document's name. The limit is maximumJsonNesting unless
 * the caller gives another.
 */
#include "common/system/BoundedJson.h"

#include "support/DeepJson.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <sstream>

using namespace vld;
using namespace vld::test;
namespace pt = boost::property_tree;

namespace {

struct DepthCase {
    const char* name;
    std::string text;
    std::size_t depth;
};

class JsonNestingDepth : public testing::TestWithParam<DepthCase> { };

TEST_P(JsonNestingDepth, CountsOnlyBracketsOutsideStrings)
{
    EXPECT_EQ(jsonNestingDepth(GetParam().text), GetParam().depth);
}

// In "]]][[" the three closers keep the depth at zero, and the two openers then reach 2. In the
// escaped-backslash row the string ends after the doubled backslash, so the outer array and [[]]
// count to 3.
INSTANTIATE_TEST_SUITE_P(Table, JsonNestingDepth,
    testing::Values(DepthCase { "scalar", "\"text\"", 0 }, DepthCase { "flatObject", R"({"a": 1, "b": [2]})", 2 },
        DepthCase { "siblingsDoNotAdd", "[[1], [2], {\"c\": [3]}]", 3 },
        DepthCase { "bracketsInStrings", R"({"a": "[[{{", "b": "\"[["})", 1 },
        DepthCase { "escapedBackslashEndsTheString", R"(["\\", [[]]])", 3 },
        DepthCase { "unbalancedClosersDoNotGoNegative", "]]][[", 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedJsonTest, ReadsADocumentAtTheLimit)
{
    // One level below maximumJsonNesting is still read in full.
    const pt::ptree tree = readBoundedJson(withDeepArray(R"("id": "x")", maximumJsonNesting - 1));
    EXPECT_EQ(tree.get<std::string>("id"), "x");
}

// Too deep or malformed: the same kind of error, naming the document.
TEST(BoundedJsonTest, DeepAndMalformedTextFailAlike)
{
    const struct {
        std::string text;
        std::string message;
    } cases[] = { { withDeepArray("", maximumJsonNesting), "JSON nested too deeply" },
        { withDeepArray("", 200'000), "JSON nested too deeply" }, { "{\"a\": ", "expected value" } };
    for (const auto& c : cases) {
        std::istringstream stream(c.text);
        try {
            readBoundedJson(stream, "/data/index.json");
            ADD_FAILURE() << "no error for " << c.text.substr(0, 40);
        } catch (const pt::json_parser_error& error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.filename(), "/data/index.json");
        }
    }
}

TEST(BoundedJsonTest, LimitIsTheCallersToChoose)
{
    // With a limit of 3, three nested arrays pass and four throw.
    EXPECT_NO_THROW(readBoundedJson("[[[]]]", {}, 3));
    EXPECT_THROW(readBoundedJson("[[[[]]]]", {}, 3), pt::json_parser_error);
}

} // namespace
