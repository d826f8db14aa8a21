/*
 * Tests the wexon decoder, whose decode returns either a Node holding a string, array or object,
 * or an error with a message and entries. Table cases pin single values, string escapes, comments
 * and exact error messages; further tests cover relaxed object syntax, lookups, array and object
 * edge cases, an unfinished member, the nesting limit and how Node access converts empty nodes.
 */
#include "common/wexon/Parser.h"

#include "common/system/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace vld;
using namespace vld::wexon;

namespace {

struct StringCase {
    const char* name;
    std::string text;
    std::string expected;
};

class DecodesToString : public testing::TestWithParam<StringCase> {};

TEST_P(DecodesToString, YieldsTheBytes)
{
    auto result = decode(GetParam().text);
    ASSERT_TRUE(result.ok()) << toUtf8(result.error().toString());
    // Alternative 1 of the node's variant is the string every case must give.
    ASSERT_EQ(result.value().index(), 1u);
    EXPECT_EQ(result.value().asString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodesToString,
    testing::Values(StringCase{"firstValueOnly", "abc def", "abc"}, StringCase{"slashEndsBareAtom", "a/b", "a"},
                    StringCase{"otherQuoteIsOrdinary", "'a\"b'", "a\"b"}, StringCase{"hexEscape", "'A\\x41'", "AA"},
                    StringCase{"latinHex", "'\\xe9'", "\xC3\xA9"}, StringCase{"fourDigit", "'\\u20ac'", "\xE2\x82\xAC"},
                    StringCase{"braced", "'\\u{1F600}'", "\xF0\x9F\x98\x80"},
                    StringCase{"bracedMaximum", "'\\u{10FFFF}'", "\xF4\x8F\xBF\xBF"},
                    StringCase{"oneByteMaximum", "'\\u007f'", "\x7F"}, StringCase{"twoByteMinimum", "'\\u0080'", "\xC2\x80"},
                    StringCase{"twoByteMaximum", "'\\u07ff'", "\xDF\xBF"},
                    StringCase{"threeByteMinimum", "'\\u0800'", "\xE0\xA0\x80"},
                    StringCase{"surrogateNotCombined", "'\\ud83d'", "\xED\xA0\xBD"},
                    StringCase{"singleEscapes", "\"\\\"\\'\\/\\\\\\b\\f\\n\\r\\t\\v\"", "\"'/\\\b\f\n\r\t\v"},
                    StringCase{"zeroEscape", "'a\\0b'", std::string("a\0b", 3)},
                    StringCase{"nestedDocComment", "/** note **/ 5", "5"},
                    StringCase{"nestedBlockComments", "/* a /* b */ c */ 5", "5"},
                    StringCase{"lineComment", "// note\n 7", "7"},
                    StringCase{"backslashInBareAtom", "a\\b", "a\\b"},
                    StringCase{"byteOrderMarkIsAtom", "\xEF\xBB\xBF{}", "\xEF\xBB\xBF"},
                    StringCase{"quotedEmpty", "''", ""}),
    [](const auto& info) { return info.param.name; });

struct FailureCase {
    const char* name;
    std::string text;
    std::wstring message;
};

class FailsToDecode : public testing::TestWithParam<FailureCase> {};

TEST_P(FailsToDecode, WithTheMessage)
{
    auto result = decode(GetParam().text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().getMessage(), GetParam().message);
    // Each failure yields exactly one entry and must match the message.
    EXPECT_EQ(result.error().getEntries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailsToDecode,
    testing::Values(FailureCase{"empty", "", L"Unexpected end of file"},
                    FailureCase{"onlyAir", "  // x\n /* y */ ", L"Unexpected end of file"},
                    FailureCase{"openArray", "[1", L"Unexpected end of file"},
                    FailureCase{"openObject", "{a = 1", L"Unexpected end of file"},
                    FailureCase{"openComment", "/* open", L"Unexpected end of file"},
                    FailureCase{"openQuote", "'abc", L"Unexpected end of file"},
                    FailureCase{"keyWithoutSeparator", "{a}", L"Expected '=' or ':'"},
                    FailureCase{"keyAtEnd", "{a", L"Expected '=' or ':'"},
                    FailureCase{"bracketAsValue", "{a = ]}", L"Unexpected ']'"},
                    FailureCase{"bracketAtTop", "]", L"Unexpected ']'"},
                    FailureCase{"braceAtTop", "}", L"Unexpected '}'"},
                    FailureCase{"separatorAsValue", "{a = :}", L"Expected non-delimiter"},
                    FailureCase{"commaAsMemberValue", "{a = ,}", L"Expected non-delimiter"},
                    FailureCase{"bracketAsKey", "{[ = 1}", L"Expected non-delimiter"},
                    FailureCase{"slashInArray", "[a/b]", L"Unexpected character: '/'"},
                    FailureCase{"outOfRange", "'\\u{110000}'", L"Unicode out of range."},
                    FailureCase{"tooLong", "'\\u{1234567}'", L"Unicode escape sequence too long"},
                    FailureCase{"noDigits", "'\\u{}'", L"Internal error when parsing hex"},
                    FailureCase{"badHexDigit", "'\\x4g'", L"Expected hex digit"},
                    FailureCase{"bracedAtEnd", "'\\u{12", L"Expected hex digit"},
                    FailureCase{"unknownEscape", "'\\q'", L"Invalid escape sequence"},
                    FailureCase{"escapeAtEnd", "'\\", L"Invalid escape sequence"}),
    [](const auto& info) { return info.param.name; });

TEST(Wexon, DecodesRelaxedObjects)
{
    // Keys take '=' or ':', members and items need no commas, and bare and quoted values both
    // compare as strings.
    auto result = decode("{a = 1 b: 'two', c = [x y, z]}");
    ASSERT_TRUE(result.ok());
    Node& node = result.value();
    ASSERT_TRUE(node.isObject());
    EXPECT_TRUE(node["a"].equals("1"));
    EXPECT_TRUE(node["b"].equals("two"));
    ASSERT_TRUE(node["c"].isArray());
    const auto& items = node["c"].asArray();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].equals("x"));
    EXPECT_TRUE(items[2].equals("z"));
}

TEST(Wexon, ReadsTheServersErrorCode)
{
    auto result = decode(R"({"error_code": "unknown_email"})");
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value()["error_code"].equals("unknown_email"));
    EXPECT_FALSE(result.value()["error_code"].equals(nullptr));
    // equals(nullptr) never matches a string, and a missing key does not equal the empty string.
    EXPECT_FALSE(result.value()["missing"].equals(""));
}

TEST(Wexon, ArraysAndObjectsEdgeCases)
{
    // Empty slots between commas are skipped, leaving two items.
    auto commas = decode("[,1,,2,]");
    ASSERT_TRUE(commas.ok());
    ASSERT_EQ(commas.value().asArray().size(), 2u);
    EXPECT_TRUE(commas.value().asArray()[1].equals("2"));

    auto empty = decode("[ ]");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().asArray().empty());

    // Text after the first complete value is ignored, even a stray ']'.
    auto rest = decode("{} ]");
    ASSERT_TRUE(rest.ok());
    EXPECT_TRUE(rest.value().asObject().empty());

    auto duplicate = decode("{a = 1, a = 2}");
    ASSERT_TRUE(duplicate.ok());
    // With a repeated key the first value wins.
    EXPECT_TRUE(duplicate.value()["a"].equals("1"));

    auto adjacent = decode("['it''s']");
    ASSERT_TRUE(adjacent.ok());
    ASSERT_EQ(adjacent.value().asArray().size(), 2u);
    EXPECT_TRUE(adjacent.value().asArray()[0].equals("it"));
    // Two quoted strings side by side are two items, not one string with a quote inside.
    EXPECT_TRUE(adjacent.value().asArray()[1].equals("s"));
}

TEST(Wexon, UnfinishedMemberIsDroppedWithItsKey)
{
    // "a = " has no value, so a and its key are dropped and outer stays empty; decoding goes on
    // and b is still read.
    auto result = decode("{outer = {a = } b = 2}");
    ASSERT_TRUE(result.ok());
    Node& node = result.value();
    EXPECT_TRUE(node["outer"].asObject().empty());
    EXPECT_TRUE(node["b"].equals("2"));
    EXPECT_EQ(node.asObject().size(), 2u);
}

TEST(Wexon, NestingIsBounded)
{
    const std::size_t limit = Parser::maximumDepth;
    auto atLimit = decode(std::string(limit, '[') + std::string(limit, ']'));
    ASSERT_TRUE(atLimit.ok());
    EXPECT_TRUE(atLimit.value().isArray());
    std::string objectChain;
    // limit + 1 openings nest one past maximumDepth, which fails on depth before the missing
    // closings matter.
    for (std::size_t i = 0; i <= limit; ++i)
        objectChain += "{a:";
    auto objects = decode(objectChain);
    EXPECT_EQ(objects.error().getMessage(), L"Nesting too deep");
    // A million unclosed brackets fail on depth, not on end of file.
    auto huge = decode(std::string(1'000'000, '['));
    EXPECT_EQ(huge.error().getMessage(), L"Nesting too deep");
}

TEST(Wexon, NodeAccessConvertsOnlyEmptyNodes)
{
    Node node;
    // Indexing an empty node makes it an object, and asArray on the new empty member makes that an
    // array.
    node["k"].asArray().emplace_back("v");
    EXPECT_TRUE(node.isObject());
    Node text("x");
    // A node already holding a string is not converted; asObject throws.
    EXPECT_THROW(text.asObject(), std::bad_variant_access);
}

} // namespace
