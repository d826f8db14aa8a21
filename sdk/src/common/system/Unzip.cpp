#include "common/system/Unzip.h"

#include "common/platform/RegularFile.h"
#include "common/system/FileOperations.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = boost::filesystem;

namespace vld {

namespace {

constexpr std::size_t copyBufferSize = 256 * 1024;
// A link's target is a path; anything longer is not a link we could create.
constexpr zip_uint64_t maximumLinkTargetSize = 4096;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryReader = std::unique_ptr<zip_file_t, EntryCloser>;

// A file or link being made under a temporary name; removed unless it was renamed into place.
class TemporaryOutput {
public:
    explicit TemporaryOutput(const fs::path& output)
        : path(output.parent_path() / fs::unique_path("." + output.filename().string() + ".%%%%%%%%.unzip"))
    {
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    ~TemporaryOutput()
    {
        if (file)
            std::fclose(file);
        if (!placed) {
            boost::system::error_code ignored;
            fs::remove(path, ignored);
        }
    }

    void openFile()
    {
        // "x": never opens what is already there, a link included.
        file = std::fopen(path.c_str(), "wbx");
        if (!file)
            throw std::system_error(errno, std::generic_category(), path.string());
    }

    void writeFile(const char* bytes, std::size_t size)
    {
        if (std::fwrite(bytes, 1, size, file) != size)
            throw std::system_error(errno, std::generic_category(), path.string());
    }

    void closeFile()
    {
        // Delayed write failures (a full disk) show up here at the latest.
        const int result = std::fclose(file);
        file = nullptr;
        if (result != 0)
            throw std::system_error(errno, std::generic_category(), path.string());
    }

    void placeAt(const fs::path& output)
    {
        fs::rename(path, output);
        placed = true;
    }

    const fs::path path;

private:
    std::FILE* file = nullptr;
    bool placed = false;
};

std::runtime_error damagedEntry(const std::string& name, const fs::path& target)
{
    return std::runtime_error("Unknown error unzipping '" + name + "' from '" + target.string() + "'");
}

std::runtime_error refusedEntry(const std::string& name, const std::string& reason)
{
    return std::runtime_error("Refused zip entry '" + name + "': " + reason);
}

std::vector<std::string_view> splitElements(std::string_view text)
{
    std::vector<std::string_view> elements;
    while (!text.empty()) {
        const std::size_t end = text.find('/');
        const std::string_view element = text.substr(0, end);
        if (!element.empty() && element != ".")
            elements.push_back(element);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return elements;
}

bool climbsOut(const std::string& name)
{
    if (name.starts_with('/'))
        return true;
    for (std::string_view element : splitElements(name)) {
        if (element == "..")
            return true;
    }
    return false;
}

// A link may point anywhere inside the tree it is extracted into, never out of it.
bool linkStaysInside(std::vector<std::string_view> folderElements, const std::string& linkTarget)
{
    if (linkTarget.empty() || linkTarget.starts_with('/'))
        return false;
    for (std::string_view element : splitElements(linkTarget)) {
        if (element != "..")
            folderElements.push_back(element);
        else if (folderElements.empty())
            return false;
        else
            folderElements.pop_back();
    }
    return true;
}

// Creates the folders between the target and the entry, refusing to pass
// through a link, which could lead anywhere.
void makeFoldersBelow(const fs::path& target, const std::vector<std::string_view>& folders, const std::string& name)
{
    fs::path folder = target;
    for (std::string_view element : folders) {
        folder /= std::string(element);
        const fs::file_status status = fs::symlink_status(folder);
        if (status.type() == fs::file_not_found) {
            fs::create_directory(folder);
            relaxPermissions(folder);
        } else if (status.type() == fs::symlink_file) {
            throw refusedEntry(name, "it passes through the link '" + folder.string() + "'");
        } else if (status.type() != fs::directory_file) {
            throw refusedEntry(name, "'" + folder.string() + "' is not a folder");
        }
    }
}

std::string readLinkTarget(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const fs::path& target)
{
    if (stat.size > maximumLinkTargetSize)
        throw refusedEntry(stat.name, "the link target is too long");
    EntryReader reader(zip_fopen_index(archive, index, 0));
    if (!reader)
        throw damagedEntry(stat.name, target);
    std::string linkTarget(static_cast<std::size_t>(stat.size) + 1, '\0');
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t count = zip_fread(reader.get(), linkTarget.data() + total, linkTarget.size() - total);
        if (count < 0)
            throw damagedEntry(stat.name, target);
        if (count == 0)
            break;
        total += static_cast<zip_uint64_t>(count);
        if (total > stat.size)
            throw damagedEntry(stat.name, target);
    }
    if (total != stat.size)
        throw damagedEntry(stat.name, target);
    linkTarget.resize(total);
    return linkTarget;
}

void extractLink(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const fs::path& output,
    std::vector<std::string_view> folderElements, bool outputIsTarget, const fs::path& target)
{
    const std::string linkTarget = readLinkTarget(archive, index, stat, target);
    // An entry that becomes the target itself lives beside it, so it may not point anywhere.
    if (outputIsTarget || !linkStaysInside(std::move(folderElements), linkTarget))
        throw refusedEntry(stat.name, "the link points outside '" + target.string() + "'");
    TemporaryOutput temporary(output);
    fs::create_symlink(linkTarget, temporary.path);
    temporary.placeAt(output);
}

void extractFile(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const fs::path& output, bool executable,
    const fs::path& target, std::vector<char>& buffer)
{
    EntryReader reader(zip_fopen_index(archive, index, 0));
    if (!reader)
        throw damagedEntry(stat.name, target);
    TemporaryOutput temporary(output);
    temporary.openFile();
    // Reading to the very end is what makes libzip compare the CRC-32.
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t count = zip_fread(reader.get(), buffer.data(), buffer.size());
        if (count < 0)
            throw damagedEntry(stat.name, target);
        if (count == 0)
            break;
        total += static_cast<zip_uint64_t>(count);
        if (total > stat.size)
            throw damagedEntry(stat.name, target);
        temporary.writeFile(buffer.data(), static_cast<std::size_t>(count));
    }
    if (total != stat.size)
        throw damagedEntry(stat.name, target);
    temporary.closeFile();
    if (executable)
        fs::permissions(temporary.path, fs::add_perms | fs::owner_exe);
    temporary.placeAt(output);
    relaxPermissions(output);
}

// Archivers mark folders by a trailing "/" or only by the DOS directory
// attribute, which every host system keeps in the lowest byte.
bool isFolderEntry(const std::string& name, zip_uint32_t attributes)
{
    constexpr zip_uint32_t dosDirectoryAttribute = 0x10;
    return name.ends_with('/') || (attributes & dosDirectoryAttribute) != 0;
}

bool isLinkEntry(zip_uint32_t attributes)
{
    return (attributes & 0xF0000000u) == 0xA0000000u;
}

bool ownerMayExecute(zip_uint8_t system, zip_uint32_t attributes)
{
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0100) != 0;
}

} // namespace

bool isZipFolderEntry(zip_t* archive, zip_uint64_t index, const std::string& name)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
    return isFolderEntry(name, attributes);
}

void unzip(const fs::path& zipPath, const std::wstring& prefix, const fs::path& target, bool deleteMeta)
{
    Archive archive(openZipArchive(zipPath));
    if (!archive)
        throw std::runtime_error("Unable to read zip file: '" + zipPath.string() + "'");

    const std::string prefixBytes = toUtf8(prefix);
    std::vector<char> buffer(copyBufferSize);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t position = 0; position < count; ++position) {
        const auto index = static_cast<zip_uint64_t>(position);
        zip_stat_t stat;
        // Names stored without the UTF-8 flag are taken as UTF-8 when they are valid
        // UTF-8 (what most archivers write), else converted from code page 437.
        if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            throw std::runtime_error("Unknown error unzipping '" + target.string() + "'");
        const std::string name = stat.name;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes);
        if (isFolderEntry(name, attributes))
            continue;
        if (!prefixBytes.empty() && !name.starts_with(prefixBytes))
            continue;
        if (climbsOut(name))
            throw refusedEntry(name, "its name leads outside '" + target.string() + "'");

        std::vector<std::string_view> elements = splitElements(std::string_view(name).substr(prefixBytes.size()));
        const bool outputIsTarget = elements.empty();
        fs::path output = target;
        for (std::string_view element : elements)
            output /= std::string(element);
        if (outputIsTarget) {
            fs::create_directories(target.parent_path());
        } else {
            fs::create_directories(target);
            elements.pop_back();
            makeFoldersBelow(target, elements, name);
        }

        if (isLinkEntry(attributes))
            extractLink(archive.get(), index, stat, output, std::move(elements), outputIsTarget, target);
        else
            extractFile(archive.get(), index, stat, output, ownerMayExecute(system, attributes), target, buffer);

        if (deleteMeta)
            fs::remove(output.string() + ".meta");
    }
}

} // namespace vld
