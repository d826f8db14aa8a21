/*
 * Gives tests the built program under other names or with another version stamp: `programBytes`
 * reads it whole, `linkProgram` falls back from a hard link to a copy, and `programWithVersion`
 * rewrites the bytes of the one note matching the program's own stamp before `writeProgram` saves
 * them.
 */
#include "installer/linux/ProgramCopies.h"

#include "sdk/common/system/VersionFixtures.h"

#include "common/system/Utf8.h"
#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace vld::test {

std::string programBytes(const fs::path& program)
{
    std::ifstream in(program.string(), std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(program)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void linkProgram(const fs::path& program, const fs::path& name)
{
    fs::create_directories(name.parent_path());
    boost::system::error_code error;
    // The error-code overload keeps a failed link from throwing, so any failure turns into a copy
    // instead.
    fs::create_hard_link(program, name, error);
    if (error)
        fs::copy_file(program, name);
}

std::string programWithVersion(const fs::path& program, std::uint32_t version)
{
    const VersionInfo stamp = readVersionInfoStrings(program);
    // The note's owner, padded to four bytes, is followed by its description.
    const std::string owner("Vostrelind\0\0", 12);
    const std::string note
        = owner + versionNoteDescription(stamp.version, toUtf8(stamp.productName), toUtf8(stamp.productId));
    std::string bytes = programBytes(program);
    const std::size_t at = bytes.find(note);
    // No match and a second match both throw, so the replacement can never land on the wrong
    // bytes.
    if (at == std::string::npos || bytes.find(note, at + 1) != std::string::npos)
        throw std::runtime_error("no single version note in " + program.string());
    // Only the four bytes after the 12-byte owner change, taken from the start of a description
    // built for the new version.
    bytes.replace(at + owner.size(), 4, versionNoteDescription(version, "", "").substr(0, 4));
    return bytes;
}

void writeProgram(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fs::permissions(path, fs::perms(0755));
}

} // namespace vld::test
