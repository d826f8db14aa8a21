#pragma once
// The toolkit's graphics side: started once per process, and its cached
// typefaces and decoded pictures released at shut-down, before
// Resource::clearCache. Main thread only.

namespace vld {

// Starts the graphics side once per process; true when this call started it.
bool initGraphics();
// Drops every cached typeface and image.
void releaseGraphicsCaches();

} // namespace vld
