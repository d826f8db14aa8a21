#pragma once
// The main window of this process on the private X server, on the product
// list of a later run against the loopback server's small release, for tests
// that drive it with synthetic input as a user does.

#include "installer/app/ControllerServices.h"
#include "installer/linux/display/ComponentClick.h"
#include "sdk/linux/ui/XTestInput.h"

#include "common/screens/ButtonBar.h"
#include "common/screens/MainScreen.h"
#include "common/screens/PluginItem.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "linux/ui/GtkSession.h"
#include "linux/ui/UIWindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

namespace vld::test {

class ProductListOnScreen : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureGtk());
        ASSERT_TRUE(input.isOpen());
        services.storeConfiguration();
        services.start({}, [](const ptr<UI>&) -> ptr<UIWindow> { return ptr<UIWindow>(new UIWindowGtk); });
        ASSERT_TRUE(pumpUntil([&] { return controller().isStartupDone(); }));
        screen = controller().getMainScreen();
        // Clicks reach the window once the X server shows it at the size the
        // UI has, GTK has placed the drawing area in the window's corner, and
        // the group has as many columns as fit: the two rows stand side by side.
        ASSERT_TRUE(pumpUntil([&] {
            GdkWindow* native = gtk_widget_get_window(mainWidget());
            if (!native || !gdk_window_is_viewable(native))
                return false;
            int left = 0;
            int top = 0;
            gdk_window_get_origin(native, &left, &top);
            const int scale = gdk_window_get_scale_factor(native);
            const Point corner = controller().getMainWindow()->clientToScreen({ 0, 0 });
            return gdk_window_get_width(native) * scale == controller().getUI()->getPixelSize().width
                && corner.x == static_cast<float>(left * scale) && corner.y == static_cast<float>(top * scale)
                && rowRect(L"verb").left > rowRect(L"comp").right;
        }));
    }

    void TearDown() override
    {
        if (services.controller)
            services.controller->getMainWindow()->destroy();
        pumpPending();
    }

    SuperSoaker& controller() const { return *services.controller; }

    GtkWidget* mainWidget() const { return static_cast<GtkWidget*>(controller().getMainWindow()->getNativeHandle()); }

    const PluginItem& row(const std::wstring& id) const
    {
        const auto& rows = screen->getRows();
        return **std::find_if(rows.begin(), rows.end(), [&](const auto& item) { return item->getPlugin()->id == id; });
    }

    Rect rowRect(const std::wstring& id) const { return row(id).getWindowRect(); }

    void click(const UIComponent& component) { clickComponent(input, *controller().getMainWindow(), component); }

    bool barReads(const std::wstring& text) const { return screen->getButtonBar()->getText() == text; }

    bool finishedWith(const std::wstring& text) const
    {
        return controller().getMode() == InstallerMode::Done && barReads(text)
            && screen->getActionButton()->isVisible();
    }

    ControllerServices services;
    XTestInput input;
    ptr<MainScreen> screen;
};

} // namespace vld::test
