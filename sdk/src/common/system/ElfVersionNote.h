#pragma once
// The version note of our own Linux executables. The build writes it (see
// cmake/VldVersionNote.cmake) as an ELF note owned by "Vostrelind" of type 1,
// whose content is the packed product version (32 bits, little-endian), then
// the product name and the product id, each UTF-8 ended by a NUL.

#include "common/system/ByteReader.h"
#include "common/system/VersionInfo.h"

#include <cstdint>
#include <string_view>

namespace vld {

inline constexpr std::string_view versionNoteOwner = "Vostrelind";
inline constexpr std::uint32_t versionNoteType = 1;

// Reads little-endian ELF files of either class; anything else gives empty texts and version 0.
VersionInfo readElfVersionNote(ByteReader& file);

} // namespace vld
