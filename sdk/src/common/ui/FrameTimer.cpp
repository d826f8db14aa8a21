/*
 * Ties the shared FrameTicker to a repeating Timer: each timer tick calls the ticker's tick, and
 * the ticker's runningChanged signal starts or stops the timer at FrameTicker::intervalMs.
 */
#include "common/ui/FrameTimer.h"

#include "common/system/Timer.h"
#include "common/ui/FrameTicker.h"

namespace vld {

void installFrameTimer()
{
    struct Binding {
        Timer timer;
        ptr<int> token = makePtr<int>();
    };
    static Binding* binding = nullptr;
    if (binding)
        return;
    // Lives for the rest of the run, like the ticker it drives.
    static Binding instance;
    binding = &instance;
    FrameTicker& ticker = FrameTicker::shared();
    binding->timer.tick().then(binding->token, [] { FrameTicker::shared().tick(); });
    ticker.runningChanged.connect(binding->token, [](bool running) {
        if (running)
            binding->timer.start(FrameTicker::intervalMs, true);
        else
            binding->timer.stop();
    });
    // A ticker that already has windows when this connects gets no runningChanged call, so the
    // timer is started here.
    if (ticker.hasWindows())
        binding->timer.start(FrameTicker::intervalMs, true);
}

} // namespace vld
