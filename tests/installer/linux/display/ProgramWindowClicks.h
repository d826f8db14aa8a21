#pragma once
// Clicks into the main window of the window program, a process of its own on
// the private X server: made where the same screens, laid out off screen in
// this process, put their parts, since nothing of that process's interface
// can be looked up from here.

#include "installer/app/ControllerServices.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"

#include "common/screens/MainScreen.h"
#include "common/screens/PluginItem.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/TextButton.h"
#include "common/ui/UIComponent.h"

#include <gtest/gtest.h>

// After gtest: the X headers define macros such as None.
#include "installer/linux/display/TopLevelWindows.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace vld::test {

inline constexpr const char* programWindowTitle = "Vostrelind Installer";

inline vld::Point centreOf(const vld::UIComponent& component)
{
    const vld::Rect rect = component.getWindowRect();
    return { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
}

// Where the product list of a later run shows the row of "comp" and, once it
// is selected, "Install": the same controller run off screen.
struct ProductListPoints {
    vld::Point row;
    vld::Point install;
};

inline ProductListPoints productListPoints()
{
    DrivenClock clock;
    ControllerServices services;
    services.storeConfiguration();
    const ptr<SuperSoaker> controller = services.start();
    EXPECT_TRUE(pumpUntil([&] { return controller->isStartupDone(); }));
    auto& window = static_cast<OffscreenWindow&>(*controller->getMainWindow());
    const ptr<MainScreen> screen = controller->getMainScreen();
    const auto& rows = screen->getRows();
    const ptr<PluginItem> comp
        = *std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row->getPlugin()->id == L"comp"; });
    runFrames(window, clock, 2);
    const Point row = centreOf(*comp);
    comp->selectRequested.emit(*comp);
    runFrames(window, clock, 2);
    return { row, centreOf(*screen->getActionButton()) };
}

// A left click at a point of the window, as the pointer makes it.
inline void clickAt(TopLevelWindows& x, Window window, vld::Point point)
{
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(x.display, window, DefaultRootWindow(x.display), static_cast<int>(point.x),
        static_cast<int>(point.y), &rootX, &rootY, &child);
    XTestFakeMotionEvent(x.display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(x.display, 1, True, CurrentTime);
    XTestFakeButtonEvent(x.display, 1, False, CurrentTime);
    XFlush(x.display);
}

// A screen's step is logged before its first frame, so a click can come
// before the button is there; it is repeated until one is taken.
inline bool clickUntil(TopLevelWindows& x, vld::Point point, const std::function<bool()>& taken, int attempts = 20)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        clickAt(x, x.viewable(programWindowTitle).window, point);
        if (waitFor(taken, std::chrono::seconds(1)))
            return true;
    }
    return false;
}

// "comp" chosen in the product list and installed as a user does it, until
// started tells that the install is under way.
inline bool installCompByClicks(TopLevelWindows& x, const std::function<bool()>& started)
{
    const ProductListPoints points = productListPoints();
    // A row click that came before the rows were laid out leaves nothing chosen; it is made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        clickAt(x, x.viewable(programWindowTitle).window, points.row);
        if (clickUntil(x, points.install, started, 5))
            return true;
    }
    return false;
}

} // namespace vld::test
