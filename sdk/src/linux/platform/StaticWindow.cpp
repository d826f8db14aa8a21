// The static window is the GLib main context of the thread that created it:
// posted callbacks are idle sources attached from any thread, timers are
// timeout sources. Both carry a record that holds the window and the owner's
// mediator weakly.

#include "common/platform/StaticWindow.h"

#include "common/platform/SystemErrorText.h"
#include "common/system/Log.h"

#include <glib.h>

#include <atomic>
#include <cerrno>

namespace vld {

struct StaticWindow::Native {
    explicit Native(GMainContext* context)
        : context(context)
    {
    }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() { g_main_context_unref(context); }

    GMainContext* const context;
};

struct TimerRecord {
    weakPtr<StaticWindow> window;
    weakPtr<AbstractCallback> mediator;
    GSource* source = nullptr;
};

namespace {

ptr<StaticWindow> singleton;

struct CallbackRecord {
    weakPtr<StaticWindow> window;
    weakPtr<AbstractCallback> mediator;
    // GLib's own locks are invisible to the thread checker: this release and
    // acquire pair states the hand-over of the record to the main thread.
    std::atomic<bool> published{false};
};

void fireIfAlive(const weakPtr<StaticWindow>& window, const weakPtr<AbstractCallback>& mediator)
{
    if (window.expired())
        return;
    // Held for the whole call: the owner may let go of it while it fires.
    if (const ptr<AbstractCallback> alive = mediator.lock())
        alive->fire();
}

gboolean runCallback(gpointer data)
{
    auto* record = static_cast<CallbackRecord*>(data);
    record->published.load(std::memory_order_acquire);
    fireIfAlive(record->window, record->mediator);
    return G_SOURCE_REMOVE;
}

void deleteCallbackRecord(gpointer data)
{
    delete static_cast<CallbackRecord*>(data);
}

gboolean runTimer(gpointer data)
{
    // The tick may kill the timer and free the record: copy what is needed first.
    auto* record = static_cast<TimerRecord*>(data);
    const weakPtr<StaticWindow> window = record->window;
    const weakPtr<AbstractCallback> mediator = record->mediator;
    fireIfAlive(window, mediator);
    return G_SOURCE_CONTINUE;
}

// The main loop's queue has no quota to run into: a post fails only when
// there is no window to post to.
bool postMessageRetrying(const ptr<StaticWindow>& window, GMainContext* context, CallbackRecord* record)
{
    if (!window || !context) {
        logWarningLine(L"PostMessageW failed: ", systemErrorText(ENXIO));
        delete record;
        return false;
    }
    GSource* source = g_idle_source_new();
    // Posted results come before redraws and idle work, as posted messages do.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runCallback, record, deleteCallbackRecord);
    record->published.store(true, std::memory_order_release);
    g_source_attach(source, context);
    g_source_unref(source);
    return true;
}

} // namespace

StaticWindow::StaticWindow(std::unique_ptr<Native> native)
    : native(std::move(native))
{
}

StaticWindow::~StaticWindow() = default;

bool StaticWindow::postCallback(const ptr<StaticWindow>& window, const ptr<AbstractCallback>& mediator)
{
    auto* record = new CallbackRecord{window, mediator};
    return postMessageRetrying(window, window ? window->native->context : nullptr, record);
}

TimerRecord* StaticWindow::setTimer(const ptr<StaticWindow>& window, const ptr<AbstractCallback>& mediator,
                                    int intervalMs)
{
    auto* record = new TimerRecord{window, mediator};
    if (!window) {
        logWarningLine(L"Timer started without a StaticWindow; it will not tick");
        return record;
    }
    record->source = g_timeout_source_new(static_cast<guint>(intervalMs < 0 ? 0 : intervalMs));
    g_source_set_callback(record->source, runTimer, record, nullptr);
    g_source_attach(record->source, window->native->context);
    return record;
}

void StaticWindow::killTimer(TimerRecord* record)
{
    if (!record)
        return;
    if (record->source) {
        g_source_destroy(record->source);
        g_source_unref(record->source);
    }
    delete record;
}

void createStaticWindow()
{
    auto native = std::make_unique<StaticWindow::Native>(g_main_context_ref_thread_default());
    boost::atomic_store(&singleton, ptr<StaticWindow>(new StaticWindow(std::move(native))));
}

void releaseStaticWindow()
{
    boost::atomic_store(&singleton, ptr<StaticWindow>());
}

ptr<StaticWindow> getStaticWindow()
{
    return boost::atomic_load(&singleton);
}

} // namespace vld
