#pragma once
// Product name, product id and packed product version of a program file:
// the version resource of a Windows (PE) file, or the version note that our
// build writes into our own (ELF) executables.
//
// The files read here may come from anywhere: malformed input gives empty
// texts and version 0, never a failure.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <istream>
#include <string>

namespace vld {

struct VersionInfo {
    std::wstring productName;
    std::wstring productId;
    // major × 65536 + (minor mod 256) × 256 + (patch mod 256); 0 when unknown.
    std::uint32_t version = 0;
};

std::uint32_t packVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t patch);

VersionInfo readVersionInfoStrings(const boost::filesystem::path& path);
// The same from an open, seekable stream.
VersionInfo readVersionInfo(std::istream& file);

} // namespace vld
