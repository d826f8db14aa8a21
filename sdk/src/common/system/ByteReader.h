#pragma once
// Bounds-checked reads of untrusted binary files: every read names its range,
// and a range that does not lie wholly inside the data fails instead of
// reading anything.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace vld {

class ByteReader {
public:
    explicit ByteReader(std::istream& stream);

    std::uint64_t size() const { return streamSize; }

    std::optional<std::string> bytes(std::uint64_t offset, std::uint64_t count);
    std::optional<std::uint16_t> u16(std::uint64_t offset);
    std::optional<std::uint32_t> u32(std::uint64_t offset);
    std::optional<std::uint64_t> u64(std::uint64_t offset);

private:
    std::istream& stream;
    std::uint64_t streamSize = 0;
};

// Little-endian numbers inside a buffer; empty when they do not fit.
std::optional<std::uint16_t> le16(std::string_view data, std::uint64_t offset);
std::optional<std::uint32_t> le32(std::string_view data, std::uint64_t offset);
std::optional<std::uint64_t> le64(std::string_view data, std::uint64_t offset);

} // namespace vld
