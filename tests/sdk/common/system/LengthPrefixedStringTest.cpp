/*
 * Checks the length-prefixed string format: a record is a four-byte little-endian byte count
 * followed by that many bytes of UTF-8. The tests also cover records read back in order, the
 * optional size limit and a length that claims more bytes than the stream holds.
 */
#include "common/system/LengthPrefixedString.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace vld;

namespace {

TEST(LengthPrefixedString, WritesLittleEndianLengthAndUtf8)
{
    std::ostringstream out;
    // U+00E9 encodes as the two UTF-8 bytes C3 A9, so the prefix holds 2 and not the character
    // count of 1.
    writeStringToStream(L"\u00E9", out);
    EXPECT_EQ(out.str(), std::string("\x02\x00\x00\x00\xC3\xA9", 6));
}

TEST(LengthPrefixedString, RecordsFollowEachOther)
{
    std::stringstream stream;
    writeStringToStream(L"first", stream);
    writeStringToStream(L"", stream);
    writeStringToStream(L"\U0001F3B9", stream);
    EXPECT_EQ(readStringFromStream(stream, 0), L"first");
    EXPECT_EQ(readStringFromStream(stream, 0), L"");
    EXPECT_EQ(readStringFromStream(stream, 0), L"\U0001F3B9");
    // A read past the last record yields an empty string rather than throwing.
    EXPECT_EQ(readStringFromStream(stream, 0), L"");
}

TEST(LengthPrefixedString, LimitIsEnforcedBeforeReading)
{
    const std::string record("\x05\x00\x00\x00hello", 9);
    std::istringstream limited(record);
    // The record announces 5 bytes against a limit of 4, so the read throws before any payload is
    // taken; a limit of 0 means no limit, and a limit equal to the length is accepted.
    EXPECT_THROW(readDataFromStream(limited, 4), std::runtime_error);
    std::istringstream unlimited(record);
    EXPECT_EQ(readDataFromStream(unlimited, 0), "hello");
    std::istringstream exact(record);
    EXPECT_EQ(readDataFromStream(exact, 5), "hello");
}

TEST(LengthPrefixedString, CorruptLengthOnAShortStreamReturnsWhatIsThere)
{
    // The prefix announces 0xFFFFFFFF bytes but only "abc" follows, so the read returns those
    // three bytes and leaves the stream failed.
    std::istringstream in(std::string("\xFF\xFF\xFF\xFF" "abc", 7));
    EXPECT_EQ(readDataFromStream(in, 0), "abc");
    EXPECT_TRUE(in.fail());
}

} // namespace
