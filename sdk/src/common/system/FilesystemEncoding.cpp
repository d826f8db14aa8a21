/*
 * Sets Boost.Filesystem's path conversion to UTF-8 and turns native path bytes into wide text for
 * display.
 */
#include "common/system/FilesystemEncoding.h"

#include "common/system/Utf8.h"

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>

#include <locale>

namespace vld {

void imbueUtf8Paths()
{
    // The locale takes ownership of the facet allocated with new.
    const std::locale utf8(std::locale::classic(), new boost::filesystem::detail::utf8_codecvt_facet);
    boost::filesystem::path::imbue(utf8);
}

std::wstring pathText(const boost::filesystem::path& path)
{
    return fromUtf8(path.native());
}

} // namespace vld
