/*
 * Tests parseUriList, which turns a dropped text/uri-list into decoded local file paths, and
 * makeUriList, which builds such a list. A table of inputs covers the accepted forms and the
 * rejected ones. Further tests cover an embedded NUL and whether any file name round-trips whole
 * through makeUriList and parseUriList.
 */
#include "linux/ui/UriList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vld {
namespace {

using Paths = std::vector<boost::filesystem::path>;

TEST(UriListTest, DroppedListYieldsOnlyLocalFilesDecoded)
{
    // Each case pairs a raw list with the only paths it should yield, in order; an empty set means
    // nothing is accepted.
    const struct {
        const char* list;
        Paths files;
    } cases[] = {
        { "file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n", { "/tmp/a.txt", "/tmp/b.txt" } },
        { "# a comment\r\n\r\nfile:///tmp/a.txt", { "/tmp/a.txt" } },
        { "file:///tmp/a.txt\nfile:///tmp/b.txt\n", { "/tmp/a.txt", "/tmp/b.txt" } },
        { "file://localhost/tmp/a.txt\r\n", { "/tmp/a.txt" } },
        { "file:///tmp/with%20space%23%25.txt\r\n", { "/tmp/with space#%.txt" } },
        // Names that are not UTF-8 keep their bytes.
        { "file:///tmp/caf%E9.txt\r\n", { "/tmp/caf\xe9.txt" } },
        { "file:///tmp/%C3%A4.txt\r\n", { "/tmp/\xc3\xa4.txt" } },
        // Other schemes, other machines, and what does not decode to a local path.
        { "http://example.invalid/a.txt\r\n", {} },
        { "smb://server/share/a.txt\r\n", {} },
        { "file://otherhost/tmp/a.txt\r\n", {} },
        { "file:relative.txt\r\n", {} },
        { "file:///tmp/a%00.txt\r\n", {} },
        { "file:///tmp/a%2Fb.txt\r\n", {} },
        { "/tmp/plain/path.txt\r\n", {} },
        { "", {} },
        { "file:///tmp/a.txt\r\nhttp://example.invalid/b\r\nfile:///tmp/c.txt\r\n", { "/tmp/a.txt", "/tmp/c.txt" } },
    };
    // The list is streamed with a failure, so a failing case names its own input.
    for (const auto& c : cases)
        EXPECT_EQ(parseUriList(c.list), c.files) << c.list;
}

TEST(UriListTest, ListStopsAtAnEmbeddedNul)
{
    // The length 38 keeps the NUL and the second entry in the string, so the parser itself must
    // stop at the NUL.
    const std::string list("file:///tmp/a.txt\r\n\0file:///tmp/b.txt\r\n", 38);
    EXPECT_EQ(parseUriList(list), Paths { "/tmp/a.txt" });
}

TEST(UriListTest, OfferedNamesComeBackWholeInAnyCharacterSetAndLength)
{
    const Paths files {
        "/tmp/plain.vstpreset",
        "/tmp/spaces and #hash% and ?query.txt",
        "/tmp/caf\xe9 latin-1.txt",
        "/tmp/\xe2\x9c\x93 \xf0\x9f\x8e\xb9.txt",
        "/tmp/line\nbreak.txt",
        "/tmp/" + std::string(250, 'n') + "/" + std::string(250, 'm') + "/" + std::string(250, 'o') + ".txt",
    };
    const std::string list = makeUriList(files);
    // The first bare newline must be the one right after the first carriage return, so lines end
    // with CRLF and the newline inside a name is encoded.
    EXPECT_EQ(list.find('\n'), list.find("\r\n") + 1);
    EXPECT_EQ(parseUriList(list), files);
}

} // namespace
} // namespace vld
