// The main window on a screen narrower than its design, with no window
// manager to move it: it opens as wide as the screen and centred on it, the
// top bar's controls and the bar's buttons lie inside it, and "Install" takes
// a click as a user makes it.

#include "installer/linux/display/ProductListOnScreen.h"

#include "common/engine/PluginRepository.h"
#include "common/screens/TopBar.h"
#include "common/ui/TextButton.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

// After gtest: the X headers define macros such as None.
#include <gdk/gdkx.h>

using namespace vld;
using namespace vld::test;

namespace {

struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class NarrowScreenWindowTest : public ProductListOnScreen {
protected:
    // Where the X server has the main window.
    Placement placement() const
    {
        GdkWindow* native = gtk_widget_get_window(mainWidget());
        ::Display* display = GDK_WINDOW_XDISPLAY(native);
        const ::Window window = GDK_WINDOW_XID(native);
        XWindowAttributes attributes {};
        XGetWindowAttributes(display, window, &attributes);
        Placement placed { 0, 0, attributes.width, attributes.height };
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &placed.x, &placed.y, &child);
        return placed;
    }

    // Wholly inside the window and on the screen, where a pointer can reach it.
    testing::AssertionResult reachable(const UIComponent& component) const
    {
        const Rect area = component.getWindowRect();
        const Size window = controller().getUI()->getRoot()->getSize();
        UIWindow& host = *controller().getMainWindow();
        const Point topLeft = host.clientToScreen({ area.left, area.top });
        const Point bottomRight = host.clientToScreen({ area.right, area.bottom });
        ::Display* display = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(mainWidget()));
        const bool inWindow = area.left >= 0 && area.top >= 0 && area.right <= window.width
            && area.bottom <= window.height && area.right > area.left && area.bottom > area.top;
        const bool onScreen = topLeft.x >= 0 && topLeft.y >= 0
            && bottomRight.x <= DisplayWidth(display, DefaultScreen(display))
            && bottomRight.y <= DisplayHeight(display, DefaultScreen(display));
        if (inWindow && onScreen)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << "window rect (" << area.left << ", " << area.top << ", " << area.right << ", " << area.bottom
            << ") of a window of " << window.width << " x " << window.height << ", on the screen from (" << topLeft.x
            << ", " << topLeft.y << ") to (" << bottomRight.x << ", " << bottomRight.y << ")";
    }
};

TEST_F(NarrowScreenWindowTest, TheWindowFitsTheScreenAndInstallTakesAClick)
{
    ::Display* display = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(mainWidget()));
    ASSERT_EQ(DisplayWidth(display, DefaultScreen(display)), 1280);
    ASSERT_EQ(DisplayHeight(display, DefaultScreen(display)), 800);
    // As wide as the screen, as high as designed, centred.
    const Placement placed = placement();
    EXPECT_EQ(placed.width, 1280);
    EXPECT_EQ(placed.height, 675);
    EXPECT_EQ(placed.x, 0);
    EXPECT_EQ(placed.y, 62);

    // In creation order: "Products", "User", "Update", "Settings", the warning button, "?".
    const TopBar& bar = *controller().getTopBar();
    for (const ptr<TextButton>& tab : bar.getTabs()) {
        if (tab->isVisible()) {
            EXPECT_TRUE(reachable(*tab)) << toUtf8(tab->getText());
        }
    }
    EXPECT_TRUE(bar.getTabs().front()->isVisible());
    EXPECT_TRUE(bar.getTabs().back()->isVisible());
    EXPECT_TRUE(reachable(*screen->getRemovalButton()));
    EXPECT_TRUE(reachable(*screen->getActionButton()));

    click(row(L"comp"));
    ASSERT_TRUE(pumpUntil([&] { return barReads(L"1 products selected for installation."); }));
    EXPECT_EQ(screen->getActionButton()->getText(), L"Install");
    click(*screen->getActionButton());
    ASSERT_TRUE(pumpUntil([&] { return finishedWith(L"Done!"); }));
    EXPECT_TRUE(services.repository->findPlugin(L"comp")->isInstalled());
}

} // namespace
