#pragma once
// Runs the main thread's loop in tests for a bounded time or number of
// iterations: a test that hangs fails within seconds instead of waiting forever.

#include "common/platform/StaticWindow.h"

#include <glib.h>

namespace vld::test {

// Dispatches sources until done() holds or the deadline has passed; returns done().
template <class Done>
bool pumpUntil(Done done, unsigned deadlineMs = 20000)
{
    GMainContext* context = g_main_context_default();
    bool expired = false;
    GSource* deadline = g_timeout_source_new(deadlineMs);
    g_source_set_callback(
        deadline,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return gboolean(G_SOURCE_REMOVE);
        },
        &expired, nullptr);
    g_source_attach(deadline, context);
    while (!done() && !expired)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    return done();
}

// Dispatches what is ready now, without waiting, at most maxIterations times.
inline void pumpPending(int maxIterations = 1000)
{
    for (int i = 0; i < maxIterations && g_main_context_iteration(g_main_context_default(), FALSE); ++i) {
    }
}

// The static window for the length of a test; whatever is still queued for
// it is drained (and dropped) at the end.
class StaticWindowScope {
public:
    StaticWindowScope() { createStaticWindow(); }
    StaticWindowScope(const StaticWindowScope&) = delete;
    StaticWindowScope& operator=(const StaticWindowScope&) = delete;
    ~StaticWindowScope()
    {
        releaseStaticWindow();
        pumpPending();
    }
};

} // namespace vld::test
