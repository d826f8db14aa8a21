#pragma once
// One release of the catalogue.

#include "common/engine/PluginVersion.h"

#include <cstdint>
#include <map>
#include <string>

namespace vld {

struct Release {
    // Packed like the version of an installed file: major, minor, patch.
    std::uint32_t version = 0;
    // Whole days since 1970-01-01, rounded down.
    std::int32_t date = 0;
    std::wstring notes;
    // Dependency id → package name.
    std::map<std::wstring, std::wstring> dependencies;
    // Product id → the product's entry in this release.
    std::map<std::wstring, PluginVersion> pluginVersionData;
    bool preview = false;
};

} // namespace vld
