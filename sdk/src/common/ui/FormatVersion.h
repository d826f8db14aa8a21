#pragma once
// Packed version numbers (major × 65536 + minor × 256 + patch) as the screens show them.

#include <cstdint>
#include <string>

namespace vld {

// "major.minor.patch"; the major number takes all upper 16 bits.
std::wstring formatVersion(std::uint32_t version);

} // namespace vld
