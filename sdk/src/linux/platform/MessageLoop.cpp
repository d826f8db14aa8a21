/*
 * Wraps GLib main loops on the default context. A stack of the loops now running lets quitAll stop
 * nested runs from the innermost out, and a quit asked for while none runs makes the next run
 * return at once.
 */
#include "common/platform/MessageLoop.h"

#include <glib.h>

#include <algorithm>
#include <vector>

namespace vld {
namespace {

std::vector<GMainLoop*> runningLoops;
bool quitPending = false;

} // namespace

struct MessageLoop::Native {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
};

MessageLoop::MessageLoop()
    : native(new Native)
{
}

MessageLoop::~MessageLoop()
{
    g_main_loop_unref(native->loop);
    delete native;
}

void MessageLoop::run()
{
    // The pending quit is used up here, so only the first run after that quitAll is skipped.
    if (quitPending) {
        quitPending = false;
        return;
    }
    runningLoops.push_back(native->loop);
    g_main_loop_run(native->loop);
    std::erase(runningLoops, native->loop);
}

void MessageLoop::quit()
{
    g_main_loop_quit(native->loop);
}

bool MessageLoop::isRunning() const
{
    return g_main_loop_is_running(native->loop);
}

void MessageLoop::quitAll()
{
    if (runningLoops.empty()) {
        quitPending = true;
        return;
    }
    // An outer loop notices its quit as soon as the inner ones have returned.
    for (auto loop = runningLoops.rbegin(); loop != runningLoops.rend(); ++loop)
        g_main_loop_quit(*loop);
}

void drainMessages()
{
    // Dispatches whatever is ready without blocking, until an iteration finds nothing to do.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace vld
