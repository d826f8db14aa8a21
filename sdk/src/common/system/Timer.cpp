/*
 * Ticks reach the timer through its mediator, which start registers with the static window and
 * which emits onTick; a one-shot start also connects stop to onTick, and stop kills the record and
 * drops the tokens.
 */
#include "common/system/Timer.h"

#include "common/platform/StaticWindow.h"

namespace vld {

class Timer::Mediator : public AbstractCallback {
public:
    explicit Mediator(Timer* timer)
        : timer(timer)
    {
    }

    void fire() override { timer->onTick.emit(*timer); }

private:
    Timer* timer;
};

Timer::Timer()
    : mediator(makePtr<Mediator>(this))
{
}

Timer::~Timer()
{
    stop();
}

void Timer::start(int intervalMs, bool repeat)
{
    if (id)
        return;
    id = StaticWindow::setTimer(getStaticWindow(), mediator, intervalMs);
    if (!repeat)
        onTick.then(tokens.getEventToken(), this, &Timer::stop);
}

void Timer::stop()
{
    if (!id)
        return;
    tokens = EventTokenProvider();
    StaticWindow::killTimer(id);
    id = nullptr;
}

} // namespace vld
