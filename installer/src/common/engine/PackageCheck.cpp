#include "common/engine/PackageCheck.h"

#include "common/platform/FileHandle.h"
#include "common/platform/FileTrust.h"
#include "common/system/Unzip.h"
#include "common/system/Utf8.h"
#include "common/system/ZipEntryReader.h"

#include <zip.h>

#include <algorithm>
#include <istream>
#include <memory>
#include <optional>
#include <vector>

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

bool holdsPackageFile(const std::wstring& zipPath, const std::wstring& prefix, const boost::filesystem::path& installed)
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
    if (!entries || entries->size() != 1 || entries->front().name != prefixBytes)
        return false;
    const zip_stat_t& entry = entries->front();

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
    const bool read = readZipEntry(archive.get(), entry, [&](const char* bytes, std::size_t size) {
        if (!same)
            return;
        installedBytes.resize(size);
        content->read(installedBytes.data(), static_cast<std::streamsize>(size));
        same = static_cast<std::size_t>(content->gcount()) == size
            && std::equal(bytes, bytes + size, installedBytes.data());
    });
    return read && same && content->peek() == std::istream::traits_type::eof();
}

} // namespace vld
