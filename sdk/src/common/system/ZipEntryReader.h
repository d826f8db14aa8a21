#pragma once
// The one way an entry of a zip archive is read. libzip compares an entry's
// CRC-32 only once the last byte has been read and takes the recorded size
// on trust, so a reader that stops early or does not count passes a damaged
// entry: unpacking and the package check both read through this.

#include <zip.h>

#include <cstddef>
#include <functional>

namespace vld {

using ZipBytesConsumer = std::function<void(const char* bytes, std::size_t size)>;

// Hands the bytes of the entry that stat describes (its index and size) to
// consume, piece by piece, up to its end. False when the entry cannot be
// opened or read, its length differs from its size, or its CRC-32 fails;
// what was handed over until then must not be used.
bool readZipEntry(zip_t* archive, const zip_stat_t& stat, const ZipBytesConsumer& consume);

} // namespace vld
