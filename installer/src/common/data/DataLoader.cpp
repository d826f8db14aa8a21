/*
 * Builds paths in the download cache and refuses local names that could lead out of it.
 */
#include "common/data/DataLoader.h"

#include "common/system/Utf8.h"

#include <boost/filesystem/path.hpp>

#include <stdexcept>

namespace fs = boost::filesystem;

namespace vld {

fs::path cacheFolder(const std::wstring& dataFolder)
{
    return fs::path(dataFolder) / "cache";
}

std::wstring cachePath(const std::wstring& dataFolder, const std::wstring& localName)
{
    // Local names come from the catalogue, which the server writes.
    const fs::path name(localName);
    bool safe = !localName.empty() && !name.has_root_path();
    // Every element is checked, so "a/../b" is refused even though it would normalize to a path
    // inside the cache.
    for (const fs::path& element : name)
        safe = safe && element != "." && element != ".." && !element.empty();
    if (!safe)
        throw std::invalid_argument("Invalid local file name '" + toUtf8(localName) + "'");
    return (cacheFolder(dataFolder) / name).wstring();
}

} // namespace vld
