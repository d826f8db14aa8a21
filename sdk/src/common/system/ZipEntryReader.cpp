#include "common/system/ZipEntryReader.h"

#include <algorithm>
#include <memory>

namespace vld {

namespace {

constexpr zip_uint64_t largestBuffer = 256 * 1024;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

} // namespace

bool readZipEntry(zip_t* archive, const zip_stat_t& stat, const ZipBytesConsumer& consume)
{
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, stat.index, 0));
    if (!entry)
        return false;
    // One byte more than the size, so that an entry longer than recorded shows in the read that should end it.
    const auto bufferSize = static_cast<std::size_t>(std::min(stat.size, largestBuffer - 1) + 1);
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t count = zip_fread(entry.get(), buffer.get(), bufferSize);
        if (count < 0)
            return false;
        if (count == 0)
            return total == stat.size;
        total += static_cast<zip_uint64_t>(count);
        if (total > stat.size)
            return false;
        consume(buffer.get(), static_cast<std::size_t>(count));
    }
}

} // namespace vld
