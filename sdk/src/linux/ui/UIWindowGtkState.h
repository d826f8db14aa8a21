#pragma once
// The native state of a created UIWindowGtk, shared by the sources that
// implement the window.

#include "common/system/Ptr.h"
#include "common/ui/CoalescedPointer.h"
#include "common/ui/Modifiers.h"
#include "common/ui/MouseCursor.h"
#include "common/ui/OSDragDropMetaModePayload.h"
#include "common/ui/UI.h"
#include "common/ui/WindowGeometry.h"
#include "common/ui/graphics/Image.h"
#include "common/ui/graphics/Region.h"
#include "linux/ui/UIWindowGtk.h"

#include <gtk/gtk.h>

namespace vld {

class MessageLoop;

struct UIWindowGtk::State {
    ptr<UI> ui;
    WindowType type = WindowType::normal;
    WindowFlags flags = 0;
    GtkWindow* parent = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* layout = nullptr;
    GtkWidget* area = nullptr;
    GtkWidget* menuBar = nullptr;
    GtkIMContext* im = nullptr;
    Image backBuffer;
    Region dirty;
    MouseCursor cursor = MouseCursor::arrow;
    bool cursorHidden = false;
    bool followOwnerVisibility = true;
    bool forwardKeys = false;
    CoalescedPointer pointer;
    Modifiers modifiers;
    // Set while a key press runs, so that its committed text counts as its result.
    bool* keyHandled = nullptr;
    guint timerId = 0;
    Size restoredClientSize { -1, -1 };
    WindowSizeLimits appliedLimits { -1, -1, -1, -1 };
    MessageLoop* modalLoop = nullptr;
    // A drag over the window: its context (referenced), where GTK last
    // placed it, whether its data is on the way, whether it was dropped
    // before that, and the leave that GTK announces before every drop, held
    // back until the drop can cancel it.
    GdkDragContext* dropContext = nullptr;
    int dropX = 0;
    int dropY = 0;
    bool dropAwaitingData = false;
    bool dropPending = false;
    guint dropLeaveSource = 0;
    ptr<OSDragDropMetaModePayload> pendingPayload;
    // True while the window's internal drag runs.
    bool ownDragActive = false;
    // The last geometry GTK configured, and the wait for configures to stop.
    GdkRectangle configured {};
    guint moveSizeQuietSource = 0;
    // The lifetime of the window's listeners on its UI.
    ptr<int> uiToken = makePtr<int>();

    ~State()
    {
        if (im)
            g_object_unref(im);
        if (parent)
            g_object_unref(parent);
    }
};

} // namespace vld
