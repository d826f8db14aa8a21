/*
 * ClipboardPeer reaches the CLIPBOARD selection through an xclip child process and its own X
 * connection. read starts xclip reading, runs the main loop until the child exits so this
 * process's windows can answer its selection request, and then returns the child's output. write
 * starts xclip holding the text for one paste and feeds it the text. It then polls the selection
 * owner until it differs from the owner seen before, within ownerDeadlineMs. The connection opened
 * in construction is closed in destruction, and without it write returns false.
 */
#include "ClipboardPeer.h"

#include "support/MainLoop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <glib.h>
#include <unistd.h>

namespace vld::test {
namespace {

// Bound, in milliseconds, on the wait for a new owner in write.
constexpr unsigned ownerDeadlineMs = 10000;

// Starts xclip on the clipboard, reading (-o) or holding its input for one
// paste (-i); its standard input and output as pipes.
bool startXclip(bool reading, GPid& child, gint& in, gint& out)
{
    const gchar* readArgs[] = { "xclip", "-selection", "clipboard", "-o", nullptr };
    const gchar* writeArgs[] = { "xclip", "-selection", "clipboard", "-i", "-l", "1", nullptr };
    const gchar** argv = reading ? readArgs : writeArgs;
    return g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &child, &in, &out, nullptr,
        nullptr);
}

// Runs the loop until the process has ended.
bool awaitExit(GPid child)
{
    bool done = false;
    g_child_watch_add(
        child,
        [](GPid pid, gint, gpointer flag) {
            *static_cast<bool*>(flag) = true;
            g_spawn_close_pid(pid);
        },
        &done);
    return pumpUntil([&] { return done; });
}

} // namespace

ClipboardPeer::ClipboardPeer()
    : display(XOpenDisplay(nullptr))
{
}

ClipboardPeer::~ClipboardPeer()
{
    if (display)
        XCloseDisplay(display);
}

std::string ClipboardPeer::read()
{
    GPid child = 0;
    gint in = -1;
    gint out = -1;
    if (!startXclip(true, child, in, out))
        return "<not started>";
    // xclip needs no input when reading, so our end of its input closes at once.
    close(in);
    // Our loop answers xclip's request for the selection while it waits.
    awaitExit(child);
    GIOChannel* channel = g_io_channel_unix_new(out);
    g_io_channel_set_encoding(channel, nullptr, nullptr);
    gchar* output = nullptr;
    gsize length = 0;
    g_io_channel_read_to_end(channel, &output, &length, nullptr);
    g_io_channel_shutdown(channel, TRUE, nullptr);
    g_io_channel_unref(channel);
    // The explicit length keeps any zero bytes in the text, and a null buffer gives an empty
    // string.
    std::string result(output ? output : "", length);
    g_free(output);
    return result;
}

bool ClipboardPeer::write(const std::string& text)
{
    if (!display)
        return false;
    const unsigned long previous = owner();
    GPid child = 0;
    gint in = -1;
    gint out = -1;
    if (!startXclip(false, child, in, out))
        return false;
    close(out);
    // A short write counts as a failure.
    const bool written = ::write(in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(in);
    if (!written || !awaitExit(child))
        return false;
    // The owner is polled: nothing on our connection announces the change.
    GSource* poll = g_timeout_source_new(10);
    g_source_set_callback(
        poll, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr, nullptr);
    g_source_attach(poll, g_main_context_default());
    const bool changed = pumpUntil(
        [&] {
            const unsigned long now = owner();
            // An owner of None means the selection has no owner yet, so it does not count as a
            // change.
            return now != previous && now != None;
        },
        ownerDeadlineMs);
    g_source_destroy(poll);
    g_source_unref(poll);
    return changed;
}

unsigned long ClipboardPeer::owner() const
{
    return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
}

} // namespace vld::test
