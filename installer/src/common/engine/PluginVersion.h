#pragma once
// One product as one release of the catalogue offers it.

#include <set>
#include <string>
#include <vector>

namespace vld {

struct PluginVersion {
    // The package of the product's own files.
    std::wstring packageWindows;
    // Empty when the release has no factory presets for it.
    std::wstring packagePresets;
    // Ids of the shared dependencies it needs, in catalogue order.
    std::vector<std::wstring> dependencies;
    // Format names (a configuration row's name).
    std::set<std::wstring> formats;
};

} // namespace vld
