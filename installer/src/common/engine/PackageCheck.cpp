#include "common/engine/PackageCheck.h"

#include "common/platform/FileTrust.h"
#include "common/system/Unzip.h"
#include "common/system/Utf8.h"
#include "common/system/ZipEntryReader.h"

#include <zip.h>

namespace vld {

namespace {

Error damaged(const std::wstring& zipPath, const std::wstring& entry)
{
    return Error(L"The package is damaged.", { { L"Package", zipPath }, { L"Entry", entry } });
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

    const std::string prefixBytes = toUtf8(prefix);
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
        if (!readZipEntry(archive.get(), stat, [](const char*, std::size_t) {}))
            return damaged(zipPath, fromUtf8(name));
    }
    return {};
}

} // namespace vld
