// Paths as text: names on disk that are not UTF-8, and names that must stay
// inside the folder they are joined to.

#include "common/system/FilesystemEncoding.h"

#include "common/system/Log.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

TEST(PathText, ShowsStrayBytesAsReplacementCharacters)
{
    const boost::filesystem::path path = boost::filesystem::path("/plugins") / "\xff\xfe.vst3";
    EXPECT_THROW(path.wstring(), std::exception);
    EXPECT_EQ(pathText(path), L"/plugins/\uFFFD\uFFFD.vst3");
    EXPECT_EQ(detail::joinLogPieces(L"Could not remove '", path, L"'"), L"Could not remove '/plugins/\uFFFD\uFFFD.vst3'");
    EXPECT_EQ(pathText(boost::filesystem::path(L"/Pl\u00e4ne/\u2603")), L"/Pl\u00e4ne/\u2603");
}

TEST(IsPlainFileName, AcceptsOnlyOneNameInsideAFolder)
{
    for (const wchar_t* name : { L"Comp.vst3", L"...conf", L"a..b", L".hidden", L"\uFFFD" })
        EXPECT_TRUE(isPlainFileName(name)) << name;
    for (const wchar_t* name : { L"", L".", L"..", L"../../x", L"a/b", L"/etc", L"a\\b", L"..\\x" })
        EXPECT_FALSE(isPlainFileName(name)) << name;
    EXPECT_FALSE(isPlainFileName(std::wstring(L"a\0b", 3)));
}

} // namespace
