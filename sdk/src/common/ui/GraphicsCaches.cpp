#include "common/ui/GraphicsCaches.h"

namespace vld {

bool initGraphics()
{
    static bool started = false;
    if (started)
        return false;
    started = true;
    return true;
}

// Nothing is cached yet.
void releaseGraphicsCaches() { }

} // namespace vld
