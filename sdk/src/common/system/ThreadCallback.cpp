/*
 * Lets any thread ask for the event to fire on the static window's thread, collapsing requests
 * made while one is still pending into a single callback.
 */
#include "common/system/ThreadCallback.h"

#include "common/platform/StaticWindow.h"
#include "common/system/Log.h"

namespace vld {

class ThreadCallback::Mediator : public AbstractCallback {
public:
    explicit Mediator(const ptr<Event<>>& event)
        : event(event)
    {
    }

    void fire() override
    {
        if (const ptr<Event<>> alive = event.lock())
            alive->emit();
    }

private:
    // Weak, so a callback arriving after the ThreadCallback is gone fires nothing.
    weakPtr<Event<>> event;
};

ThreadCallback::ThreadCallback()
    : onCallback(makePtr<Event<>>())
    , mediator(makePtr<Mediator>(onCallback))
{
    // First listener: the owner's handlers always run with the flag cleared.
    onCallback->then(tokens.getEventToken(), this, &ThreadCallback::clearPending);
}

ThreadCallback::~ThreadCallback() = default;

void ThreadCallback::requestCallback()
{
    if (pending.exchange(1) == 1)
        return;
    if (!StaticWindow::postCallback(getStaticWindow(), mediator)) {
        logWarningLine(L"ThreadCallback requestCallback failed.");
        // Cleared on failure so that a later request posts again.
        pending.exchange(0);
    }
}

void ThreadCallback::clearPending()
{
    pending.exchange(0);
}

} // namespace vld
