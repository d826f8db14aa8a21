#include "common/system/VersionInfo.h"

#include "common/system/ByteReader.h"
#include "common/system/ElfVersionNote.h"
#include "common/system/PeVersionResource.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace vld {

std::uint32_t packVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    return major * 65536u + (minor % 256u) * 256u + (patch % 256u);
}

VersionInfo readVersionInfoStrings(const boost::filesystem::path& path)
{
    // Only regular files: opening a FIFO that someone left among the plug-ins would block.
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(path, error))
        return {};
    std::ifstream file(path.string(), std::ios::binary);
    if (!file)
        return {};
    // The reader checks every range before it uses it; should one check ever be
    // missing, the checked accessors throw and the file counts as unversioned.
    try {
        return readVersionInfo(file);
    } catch (const std::exception&) {
        return {};
    }
}

VersionInfo readVersionInfo(std::istream& file)
{
    ByteReader reader(file);
    const auto magic = reader.bytes(0, 4);
    if (!magic)
        return {};
    if (magic->starts_with("MZ"))
        return readPeVersionInfo(reader);
    if (*magic
        == "\x7f"
           "ELF")
        return readElfVersionNote(reader);
    return {};
}

} // namespace vld
