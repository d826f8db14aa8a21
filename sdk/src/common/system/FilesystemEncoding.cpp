#include "common/system/FilesystemEncoding.h"

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>
#include <boost/filesystem/path.hpp>

#include <locale>

namespace vld {

void imbueUtf8Paths()
{
    const std::locale utf8(std::locale::classic(), new boost::filesystem::detail::utf8_codecvt_facet);
    boost::filesystem::path::imbue(utf8);
}

} // namespace vld
