#pragma once
// Strings stored as a 4-byte little-endian byte count followed by UTF-8.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace vld {

// maxLength 0 means no limit; a longer record throws std::runtime_error.
std::string readDataFromStream(std::istream& stream, std::uint32_t maxLength);
std::wstring readStringFromStream(std::istream& stream, std::uint32_t maxLength);
void writeStringToStream(const std::wstring& text, std::ostream& stream);

} // namespace vld
