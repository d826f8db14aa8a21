#pragma once
// The data files compiled into the program. Main thread only.

namespace vld {

class Resource {
public:
    // Run at shut-down, after releaseGraphicsCaches.
    static void clearCache();
};

} // namespace vld
