/*
 * Implements the main-loop poll timer: a one-shot Timer whose tick re-emits the PollTimer tick.
 */
#include "common/screens/PollTimer.h"

#include "common/system/Timer.h"

namespace vld {

namespace {

class MainLoopPollTimer : public PollTimer {
public:
    MainLoopPollTimer()
    {
        // The connection is tied to this object's token, so it ends when the timer is destroyed.
        timer.tick().then(tokens.getEventToken(), [this] { onTick.emit(); });
    }

    void start(int delayMs) override { timer.start(delayMs, false); }

private:
    EventTokenProvider tokens;
    Timer timer;
};

} // namespace

PollTimer::~PollTimer() = default;

ptr<PollTimer> makeMainLoopPollTimer()
{
    return makePtr<MainLoopPollTimer>();
}

} // namespace vld
