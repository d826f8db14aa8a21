#include "common/system/VersionInfo.h"

#include "common/platform/FileHandle.h"
#include "common/platform/RegularFile.h"
#include "common/system/ByteReader.h"
#include "common/system/ElfVersionNote.h"
#include "common/system/PeVersionResource.h"

namespace vld {

std::uint32_t packVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    return major * 65536u + (minor % 256u) * 256u + (patch % 256u);
}

VersionInfo readVersionInfoStrings(const boost::filesystem::path& path)
{
    // Opened once and read from that descriptor: a FIFO that someone left among
    // the plug-ins or swapped in after a look by name would block the read.
    // Users link plug-ins in; a link another account put there is not followed.
    const FileHandle opened(openRegularFileThroughTrustedLinks(path));
    if (!opened.isOpen())
        return {};
    const std::unique_ptr<std::istream> file = opened.read();
    // The reader checks every range before it uses it; should one check ever be
    // missing, the checked accessors throw and the file counts as unversioned.
    try {
        return readVersionInfo(*file);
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
