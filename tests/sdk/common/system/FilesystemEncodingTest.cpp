// Paths as text, whatever the bytes of the names on disk.

#include "common/system/FilesystemEncoding.h"

#include "common/system/Log.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

// The bytes \xff\xfe are not valid UTF-8, so wstring() throws; pathText and joinLogPieces instead
// give one U+FFFD per stray byte, and a valid non-ASCII name passes through unchanged.
TEST(PathText, ShowsStrayBytesAsReplacementCharacters)
{
    const boost::filesystem::path path = boost::filesystem::path("/plugins") / "\xff\xfe.vst3";
    EXPECT_THROW(path.wstring(), std::exception);
    EXPECT_EQ(pathText(path), L"/plugins/\uFFFD\uFFFD.vst3");
    EXPECT_EQ(
        detail::joinLogPieces(L"Could not remove '", path, L"'"), L"Could not remove '/plugins/\uFFFD\uFFFD.vst3'");
    EXPECT_EQ(pathText(boost::filesystem::path(L"/Pl\u00e4ne/\u2603")), L"/Pl\u00e4ne/\u2603");
}

} // namespace
