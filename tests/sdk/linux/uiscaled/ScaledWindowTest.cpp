/*
 * Shows the window test tree in a GTK window that is expected to come up at scale 2, then reads
 * back the pixels the X server holds. The check is that each logical unit covers two device
 * pixels, with no blended column at the red box's edges. DevicePixels grabs the whole X window as
 * an XImage when constructed and frees it when destroyed. Its at method masks each pixel to its
 * low 24 bits before comparison.
 */
#include "sdk/linux/ui/WindowTestTree.h"

#include "common/ui/UI.h"
#include "linux/ui/UIWindowGtk.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
// X11 last: its macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace vld {
namespace {

// The window's device pixels as the X server holds them.
struct DevicePixels {
    explicit DevicePixels(GdkWindow* window)
    {
        Display* display = GDK_WINDOW_XDISPLAY(window);
        XWindowAttributes attributes{};
        // Width and height come from the X server, so they are device pixels, not GTK's logical
        // size.
        XGetWindowAttributes(display, GDK_WINDOW_XID(window), &attributes);
        width = attributes.width;
        height = attributes.height;
        image = XGetImage(display, GDK_WINDOW_XID(window), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
    }
    ~DevicePixels()
    {
        if (image)
            XDestroyImage(image);
    }
    // The mask keeps the low 24 colour bits and drops anything above them.
    unsigned long at(int x, int y) const { return XGetPixel(image, x, y) & 0xffffff; }

    int width = 0;
    int height = 0;
    XImage* image = nullptr;
};

TEST(ScaledWindow, TwiceThePixelsWithCrispEdges)
{
    test::StaticWindowScope staticWindow;
    const ptr<UI> ui = makePtr<UI>();
    test::WindowTestTree tree(ui);
    const ptr<UIWindowGtk> window(new UIWindowGtk);
    window->create(UIWindow::WindowType::normal, UIWindow::resizable, nullptr, ui);
    GtkWidget* gtkWindow = static_cast<GtkWidget*>(window->getNativeHandle());
    ASSERT_TRUE(test::pumpUntil([&] {
        GdkWindow* native = gtk_widget_get_window(gtkWindow);
        // Only the logical width is awaited; the pumpPending after it lets the first draw land
        // before the pixels are read.
        return native && gdk_window_is_viewable(native) && gdk_window_get_width(native) == 200;
    }));
    test::pumpPending();
    EXPECT_FLOAT_EQ(window->getScale(), 2.0f);

    const DevicePixels pixels(gtk_widget_get_window(gtkWindow));
    ASSERT_NE(pixels.image, nullptr);
    // 200 × 120 logical units at scale 2 give 400 × 240 device pixels.
    EXPECT_EQ(pixels.width, 400);
    EXPECT_EQ(pixels.height, 240);
    // The red box starts at logical (20, 20): device column 40, with no blended pixel before it.
    for (const int y : {60, 100, 150}) {
        // Rows 60, 100 and 150 lie within device rows 40 to 160, which are the box's logical 20 to
        // 80.
        EXPECT_EQ(pixels.at(39, y), 0xffffffu) << y;
        EXPECT_EQ(pixels.at(40, y), 0xff0000u) << y;
        // The box's logical right edge at 100 makes device column 199 the last red one and 200 the
        // first white one.
        EXPECT_EQ(pixels.at(199, y), 0xff0000u) << y;
        EXPECT_EQ(pixels.at(200, y), 0xffffffu) << y;
    }
    window->destroy();
    test::pumpPending();
}

} // namespace
} // namespace vld
