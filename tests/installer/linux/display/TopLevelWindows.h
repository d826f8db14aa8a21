#pragma once
// The top-level windows of the private X server, as the tests see them: the
// viewable ones right now, and every window shown since the watch began with
// each size it was shown at, read from the server's events so that none is
// missed however briefly it was shown.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vld::test {

struct WindowState {
    int count = 0;
    Window window = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
};

struct ShownWindow {
    Window window = 0;
    int width = 0;
    int height = 0;
};

class TopLevelWindows {
public:
    TopLevelWindows()
        : display(XOpenDisplay(nullptr))
    {
        if (!display)
            return;
        // A window may be gone by the time it is asked about.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
    ~TopLevelWindows()
    {
        if (display)
            XCloseDisplay(display);
    }
    TopLevelWindows(const TopLevelWindows&) = delete;
    TopLevelWindows& operator=(const TopLevelWindows&) = delete;

    bool isOpen() const { return display != nullptr; }

    // The viewable top-level windows with this title.
    WindowState viewable(const std::string& title)
    {
        WindowState state;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes {};
            if (nameOf(children[i]) == title && XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable) {
                ++state.count;
                state.window = children[i];
                state.width = attributes.width;
                state.height = attributes.height;
                state.viewable = true;
            }
        }
        if (children)
            XFree(children);
        return state;
    }

    // Reads the events that have arrived: every map of a top-level window, in
    // order, with the window's size at that moment, and every later size it
    // took while mapped.
    const std::vector<ShownWindow>& readEvents()
    {
        while (XPending(display)) {
            XEvent event {};
            XNextEvent(display, &event);
            switch (event.type) {
            case CreateNotify:
                sizes[event.xcreatewindow.window] = { event.xcreatewindow.width, event.xcreatewindow.height };
                break;
            case ConfigureNotify: {
                const std::pair<int, int> size { event.xconfigure.width, event.xconfigure.height };
                if (mappedNow[event.xconfigure.window] && sizes[event.xconfigure.window] != size)
                    shownSizes.push_back({ event.xconfigure.window, size.first, size.second });
                sizes[event.xconfigure.window] = size;
                break;
            }
            case MapNotify: {
                const auto [width, height] = sizes[event.xmap.window];
                shownSizes.push_back({ event.xmap.window, width, height });
                mappedNow[event.xmap.window] = true;
                break;
            }
            case UnmapNotify:
                mappedNow[event.xunmap.window] = false;
                break;
            case DestroyNotify:
                mappedNow[event.xdestroywindow.window] = false;
                break;
            default:
                break;
            }
        }
        return shownSizes;
    }

    // The first window shown at this size since the watch began.
    std::optional<ShownWindow> firstShown(int width, int height)
    {
        for (const ShownWindow& window : readEvents()) {
            if (window.width == width && window.height == height)
                return window;
        }
        return std::nullopt;
    }

    // Still mapped, as far as the events read so far tell.
    bool isMapped(Window window)
    {
        readEvents();
        return mappedNow[window];
    }

    std::string nameOf(Window window)
    {
        char* name = nullptr;
        std::string text;
        if (XFetchName(display, window, &name) && name) {
            text = name;
            XFree(name);
        }
        return text;
    }

    // The process that owns the window, as the toolkit announces it; 0 when unknown.
    long processOf(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        long pid = 0;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                &type, &format, &count, &remaining, &data)
                == Success
            && data) {
            if (count == 1 && format == 32)
                pid = *reinterpret_cast<long*>(data);
            XFree(data);
        }
        return pid;
    }

    // What a window manager's close button sends.
    void requestClose(Window window)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

    ::Display* display;

private:
    std::map<Window, std::pair<int, int>> sizes;
    std::map<Window, bool> mappedNow;
    std::vector<ShownWindow> shownSizes;
};

// Polls until done holds, for at most half a minute unless told.
template <class Done> bool waitFor(Done done, std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    for (int i = 0; i < deadline / std::chrono::milliseconds(50); ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

} // namespace vld::test
