// The window program on a private X server: the first start shows the main
// window, a second start hands over and leaves it alone, closing it ends the run.

#include "support/ProgramProcess.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

// After gtest: the X headers define macros such as None.
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

using namespace vld::test;

namespace {

struct WindowState {
    int count = 0;
    Window window = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
};

class Display11 {
public:
    Display11()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~Display11()
    {
        if (display)
            XCloseDisplay(display);
    }

    // The top-level windows titled like the main window.
    WindowState mainWindows()
    {
        WindowState state;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (std::string(name) == "Vostrelind Installer") {
                    XWindowAttributes attributes {};
                    XGetWindowAttributes(display, children[i], &attributes);
                    if (attributes.map_state == IsViewable) {
                        ++state.count;
                        state.window = children[i];
                        state.width = attributes.width;
                        state.height = attributes.height;
                        state.viewable = true;
                    }
                }
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return state;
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
};

template <class Done>
bool waitFor(Done done)
{
    for (int i = 0; i < 600; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(ProgramWindowTest, FirstStartShowsTheWindowASecondStartHandsOver)
{
    Display11 x;
    ASSERT_TRUE(x.display);
    const boost::filesystem::path root = makeScratchFolder("window-program");
    const auto environment = programEnvironment(root);
    ProgramProcess first(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate", "--offlineMode" }, environment);
    ASSERT_TRUE(waitFor([&] { return x.mainWindows().viewable; })) << first.errorOutput();
    const WindowState shown = x.mainWindows();
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(shown.width, 1425);
    EXPECT_EQ(shown.height, 675);
    EXPECT_TRUE(contains(programLog(root), "First instance"));

    ProgramProcess second(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate", "--offlineMode", "second" }, environment);
    EXPECT_EQ(second.wait(), 0) << second.errorOutput();
    EXPECT_TRUE(contains(programLog(root), "Another instance is already running"));
    const WindowState after = x.mainWindows();
    EXPECT_EQ(after.count, 1);
    EXPECT_EQ(after.window, shown.window);
    EXPECT_EQ(after.width, 1425);
    EXPECT_EQ(after.height, 675);
    EXPECT_TRUE(first.isRunning());

    x.requestClose(shown.window);
    EXPECT_EQ(first.wait(), 0) << first.errorOutput();
    EXPECT_TRUE(contains(programLog(root), "Shutting down"));
}

} // namespace
