#pragma once
// Where an installed plug-in carries its version stamp. VST3 and AAX plug-ins
// are bundle folders, which carry none: the binary inside does, where hosts
// load it from.

#include <boost/filesystem/path.hpp>

#include <cstdint>

namespace vld {

// The binary inside a ".vst3" or an "aaxplugin" bundle; any other item is its own version file.
boost::filesystem::path pluginVersionFile(const boost::filesystem::path& item);

// The packed version of the item's version file; 0 when it carries no stamp.
std::uint32_t pluginFileVersion(const boost::filesystem::path& item);

} // namespace vld
