#include "common/engine/PackageCheck.h"

#include "common/platform/RegularFile.h"
#include "common/system/Unzip.h"
#include "common/system/Utf8.h"

#include <zip.h>

#include <memory>
#include <vector>

namespace vld {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

Error damaged(const std::wstring& zipPath, const std::wstring& entry)
{
    return Error(L"The package is damaged.", { { L"Package", zipPath }, { L"Entry", entry } });
}

bool readsThrough(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, std::vector<char>& buffer)
{
    std::unique_ptr<zip_file_t, EntryCloser> reader(zip_fopen_index(archive, index, 0));
    if (!reader)
        return false;
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t count = zip_fread(reader.get(), buffer.data(), buffer.size());
        if (count < 0)
            return false;
        if (count == 0)
            return total == stat.size;
        total += static_cast<zip_uint64_t>(count);
        if (total > stat.size)
            return false;
    }
}

} // namespace

Result<> checkPackage(const std::wstring& zipPath, const std::wstring& prefix)
{
    std::unique_ptr<zip_t, ArchiveCloser> archive(openZipArchive(zipPath));
    if (!archive)
        return Error(L"The package cannot be read.", { { L"Package", zipPath } });

    const std::string prefixBytes = toUtf8(prefix);
    std::vector<char> buffer(256 * 1024);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t position = 0; position < count; ++position) {
        const auto index = static_cast<zip_uint64_t>(position);
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            return damaged(zipPath, std::to_wstring(position));
        const std::string name = stat.name;
        if (isZipFolderEntry(archive.get(), index, name) || !name.starts_with(prefixBytes))
            continue;
        if (!readsThrough(archive.get(), index, stat, buffer))
            return damaged(zipPath, fromUtf8(name));
    }
    return {};
}

} // namespace vld
