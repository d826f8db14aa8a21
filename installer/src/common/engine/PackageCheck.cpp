#include "common/engine/PackageCheck.h"

#include "common/platform/FileHandle.h"
#include "common/platform/FileTrust.h"
#include "common/system/Unzip.h"
#include "common/system/Utf8.h"
#include "common/system/ZipEntryReader.h"

#include <boost/filesystem/operations.hpp>

#include <zip.h>

#include <algorithm>
#include <istream>
#include <memory>
#include <optional>
#include <vector>

namespace fs = boost::filesystem;

namespace vld {

namespace {

Error damaged(const std::wstring& zipPath, const std::wstring& entry)
{
    return Error(L"The package is damaged.", { { L"Package", zipPath }, { L"Entry", entry } });
}

// The file entries whose names begin with prefix, in archive order; none when
// an entry cannot be described, with its position in unreadable.
std::optional<std::vector<zip_stat_t>> fileEntriesUnder(
    zip_t* archive, const std::string& prefix, zip_int64_t& unreadable)
{
    std::vector<zip_stat_t> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t position = 0; position < count; ++position) {
        const auto index = static_cast<zip_uint64_t>(position);
        zip_stat_t stat;
        if (zip_stat_index(archive, index, ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE)) {
            unreadable = position;
            return std::nullopt;
        }
        const std::string name = stat.name;
        if (!isZipFolderEntry(archive, index, name) && name.starts_with(prefix))
            entries.push_back(stat);
    }
    return entries;
}

// Whether the regular file at installed, trusted for this process's account,
// has exactly the entry's bytes.
bool holdsEntry(zip_t* archive, const zip_stat_t& entry, const fs::path& installed)
{
    std::wstring whyNot;
    const FileHandle file(openTrustedFile(installed, currentAccount(), whyNot));
    if (!file.isOpen())
        return false;
    const std::unique_ptr<std::istream> content = file.read();
    // A file of another length is told apart without unpacking anything.
    if (!content->seekg(0, std::ios::end) || content->tellg() != static_cast<std::streamoff>(entry.size)
        || !content->seekg(0))
        return false;
    bool same = true;
    std::vector<char> installedBytes;
    const bool read = readZipEntry(archive, entry, [&](const char* bytes, std::size_t size) {
        if (!same)
            return;
        installedBytes.resize(size);
        content->read(installedBytes.data(), static_cast<std::streamsize>(size));
        same = static_cast<std::size_t>(content->gcount()) == size
            && std::equal(bytes, bytes + size, installedBytes.data());
    });
    return read && same && content->peek() == std::istream::traits_type::eof();
}

// Where the entry is installed: installed itself for the entry named prefix,
// the rest of its name inside installed for "prefix/..."; none for a name
// that only begins like prefix or would lead out of installed.
std::optional<fs::path> installedPathOf(const std::string& name, const std::string& prefix, const fs::path& installed)
{
    // Without a prefix, every entry lies inside installed.
    const std::string rest = prefix.empty() ? "/" + name : name.substr(prefix.size());
    if (rest.empty())
        return installed;
    if (rest.front() != '/')
        return std::nullopt;
    const fs::path inside(rest.substr(1));
    for (const fs::path& element : inside) {
        if (element == ".." || element == ".")
            return std::nullopt;
    }
    return installed / inside;
}

// The entries other than folders at installed: 1 for a file, and a folder's
// files and links at any depth; none when it cannot be listed.
std::optional<std::size_t> filesAt(const fs::path& installed)
{
    boost::system::error_code error;
    if (!fs::is_directory(fs::symlink_status(installed, error)))
        return error ? std::nullopt : std::optional<std::size_t>(1);
    std::size_t files = 0;
    for (fs::recursive_directory_iterator entry(installed, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!fs::is_directory(entry->symlink_status()))
            ++files;
    }
    if (error)
        return std::nullopt;
    return files;
}

} // namespace

Result<> checkPackage(const std::wstring& zipPath, const std::wstring& prefix)
{
    ZipArchive archive;
    try {
        archive = openTrustedZipArchive(zipPath, currentAccount());
    } catch (const UntrustedArchive& refusal) {
        return Error(fromUtf8(refusal.what()), { { L"Package", zipPath } });
    }
    if (!archive)
        return Error(L"The package cannot be read.", { { L"Package", zipPath } });

    zip_int64_t unreadable = 0;
    const std::optional<std::vector<zip_stat_t>> entries = fileEntriesUnder(archive.get(), toUtf8(prefix), unreadable);
    if (!entries)
        return damaged(zipPath, std::to_wstring(unreadable));
    if (!prefix.empty() && entries->empty())
        return Error(L"The package holds no files to install.", { { L"Package", zipPath }, { L"Entry", prefix } });
    for (const zip_stat_t& stat : *entries) {
        if (!readZipEntry(archive.get(), stat, [](const char*, std::size_t) {}))
            return damaged(zipPath, fromUtf8(stat.name));
    }
    return {};
}

bool holdsPackageFiles(const std::wstring& zipPath, const std::wstring& prefix, const fs::path& installed)
{
    ZipArchive archive;
    try {
        archive = openTrustedZipArchive(zipPath, currentAccount());
    } catch (const UntrustedArchive&) {
        return false;
    }
    if (!archive)
        return false;
    const std::string prefixBytes = toUtf8(prefix);
    zip_int64_t unreadable = 0;
    const std::optional<std::vector<zip_stat_t>> entries = fileEntriesUnder(archive.get(), prefixBytes, unreadable);
    if (!entries || entries->empty() || filesAt(installed) != entries->size())
        return false;
    for (const zip_stat_t& entry : *entries) {
        const std::optional<fs::path> path = installedPathOf(entry.name, prefixBytes, installed);
        if (!path || !holdsEntry(archive.get(), entry, *path))
            return false;
    }
    return true;
}

} // namespace vld
