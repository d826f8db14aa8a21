/*
 * Keeps weak references to windows and, on each tick, calls frame on every live one with the same
 * elapsed seconds. It reports through runningChanged when the list gains its first window or loses
 * its last.
 */
#include "common/ui/FrameTicker.h"

#include "common/ui/UIWindow.h"

#include <algorithm>
#include <chrono>

namespace vld {

FrameTicker::FrameTicker(Clock clock)
    : clock(std::move(clock))
{
}

FrameTicker& FrameTicker::shared()
{
    static FrameTicker ticker([] {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    });
    return ticker;
}

void FrameTicker::addWindow(const ptr<UIWindow>& window)
{
    prune();
    windows.push_back(window);
    if (!running) {
        running = true;
        // Restarts the clock, so the first tick does not count the idle time.
        lastTick = clock();
        runningChanged.emit(true);
    }
}

void FrameTicker::removeWindow(const UIWindow& window)
{
    std::erase_if(windows, [&window](const weakPtr<UIWindow>& entry) {
        const ptr<UIWindow> locked = entry.lock();
        return !locked || locked.get() == &window;
    });
    prune();
}

bool FrameTicker::hasWindows()
{
    prune();
    return running;
}

void FrameTicker::tick()
{
    const std::uint64_t now = clock();
    const float elapsedSeconds = static_cast<float>(now - lastTick) * 0.001f;
    lastTick = now;
    // Iterates a copy, so frame may add or remove windows without breaking the loop.
    for (const weakPtr<UIWindow>& entry : std::vector<weakPtr<UIWindow>>(windows))
        if (const ptr<UIWindow> window = entry.lock())
            window->frame(elapsedSeconds);
    prune();
}

void FrameTicker::prune()
{
    std::erase_if(windows, [](const weakPtr<UIWindow>& entry) { return entry.expired(); });
    // Emits false only once, on the change from some windows to none.
    if (running && windows.empty()) {
        running = false;
        runningChanged.emit(false);
    }
}

} // namespace vld
