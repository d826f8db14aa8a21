#pragma once
// One data file compiled into the program, found by a path-like name
// ("icons/done.vec", "EULA.txt") without regard to the case of ASCII letters.
// Resources are loaded on first use and held until clearCache; a missing name
// is no error and gives empty bytes. Main thread only.

#include "common/system/Ptr.h"

#include <string>

namespace vld {

class Resource {
public:
    Resource(std::string data, std::wstring name);
    virtual ~Resource();

    // The cached resource, loaded on first use. The cache is keyed by the exact
    // name asked for, so two spellings of one name make two entries.
    static const Resource& get(const std::wstring& name);
    // The same entry as get, shared: for objects that read the bytes for as long as they live.
    static ptr<const Resource> share(const std::wstring& name);
    // Whether the program holds a resource of that name; neither loads nor caches.
    static bool exists(const std::wstring& name);
    // Run at shut-down, after releaseGraphicsCaches.
    static void clearCache();
    static std::size_t cacheSize();

    // A copy of the resource's bytes; empty when no resource has the name.
    const std::string data;
    // The name as it was asked for.
    const std::wstring name;
};

} // namespace vld
