/*
 * Reads fixed ranges from a seekable stream or a buffer and refuses any range that would run past
 * the end. The stream's size is taken once, on construction. Each read clears errors, seeks and
 * checks how many bytes arrived, and numbers are decoded little-endian by the same helper used for
 * buffers.
 */
#include "common/system/ByteReader.h"

namespace vld {

namespace {

template <class Number> std::optional<Number> littleEndian(std::string_view data, std::uint64_t offset)
{
    // Written as a subtraction so that offset plus size cannot overflow. With a 10-byte buffer, a
    // 32-bit read at offset 7 fails (3 < 4), while one at offset 6 fits.
    if (offset > data.size() || data.size() - offset < sizeof(Number))
        return std::nullopt;
    Number value = 0;
    for (std::size_t i = 0; i < sizeof(Number); ++i)
        value |= static_cast<Number>(static_cast<unsigned char>(data[offset + i])) << (8 * i);
    return value;
}

} // namespace

ByteReader::ByteReader(std::istream& stream)
    : stream(stream)
{
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    // A failed seek or tell, or an empty stream, leaves the size at 0. Every later read then
    // fails, except a zero-length one at offset 0.
    if (stream && end > 0)
        streamSize = static_cast<std::uint64_t>(end);
}

std::optional<std::string> ByteReader::bytes(std::uint64_t offset, std::uint64_t count)
{
    if (offset > streamSize || streamSize - offset < count)
        return std::nullopt;
    std::string data(static_cast<std::size_t>(count), '\0');
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(offset));
    stream.read(data.data(), static_cast<std::streamsize>(count));
    if (static_cast<std::uint64_t>(stream.gcount()) != count)
        return std::nullopt;
    return data;
}

std::optional<std::uint16_t> ByteReader::u16(std::uint64_t offset)
{
    const auto data = bytes(offset, 2);
    return data ? le16(*data, 0) : std::nullopt;
}

std::optional<std::uint32_t> ByteReader::u32(std::uint64_t offset)
{
    const auto data = bytes(offset, 4);
    return data ? le32(*data, 0) : std::nullopt;
}

std::optional<std::uint64_t> ByteReader::u64(std::uint64_t offset)
{
    const auto data = bytes(offset, 8);
    return data ? le64(*data, 0) : std::nullopt;
}

std::optional<std::uint16_t> le16(std::string_view data, std::uint64_t offset)
{
    return littleEndian<std::uint16_t>(data, offset);
}

std::optional<std::uint32_t> le32(std::string_view data, std::uint64_t offset)
{
    return littleEndian<std::uint32_t>(data, offset);
}

std::optional<std::uint64_t> le64(std::string_view data, std::uint64_t offset)
{
    return littleEndian<std::uint64_t>(data, offset);
}

} // namespace vld
