/*
 * Hosts a UI in a GTK top-level window. A vertical box holds an optional menu bar above a drawing
 * area, and all per-window GTK objects and bookkeeping live in a State that exists only between
 * create and destroy, so most methods first return when state is null. Input arrives through the
 * signals wired in connectSignals, is converted to device pixels and toolkit key codes, and is
 * passed to the UI, which is then updated. frame advances animation and layout, present renders
 * the dirty region into a back buffer and queues a draw, and onDraw copies that buffer to the
 * screen. Handlers recheck state after calling out, since listeners may destroy the window midway.
 */
#include "linux/ui/UIWindowGtk.h"

#include "linux/ui/UIWindowGtkState.h"

#include "common/platform/MessageLoop.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"
#include "common/ui/CoalescedPointer.h"
#include "common/ui/FrameTicker.h"
#include "common/ui/FrameTimer.h"
#include "common/ui/OsMenu.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/WindowGeometry.h"
#include "common/ui/graphics/Canvas.h"
#include "common/ui/graphics/Image.h"
#include "linux/ui/ColorScheme.h"
#include "linux/ui/GtkCursors.h"
#include "linux/ui/GtkDialogs.h"
#include "linux/ui/GtkKeys.h"
#include "linux/ui/GtkMenus.h"
#include "linux/ui/GtkSession.h"

#include <gtk/gtk.h>

#include <cmath>
#include <utility>

namespace vld {
namespace {

// Period of timerTick: onTimer fires every 10 ms for as long as the window exists.
constexpr guint windowTimerMs = 10;
// X11 reports no end of an interactive move or resize: it has ended once
// the window manager has sent no new geometry for this long.
constexpr guint moveSizeQuietMs = 200;
// The text resolution that counts as no extra scaling in getScale; for example, 144 dpi gives a
// factor of 1.5.
constexpr float referenceDpi = 96.0f;

// Touch screens are reported to the pointer tracker the same way as pens and erasers.
bool isPen(const GdkEvent* event)
{
    GdkDevice* device = gdk_event_get_source_device(event);
    if (!device)
        return false;
    const GdkInputSource source = gdk_device_get_source(device);
    return source == GDK_SOURCE_PEN || source == GDK_SOURCE_ERASER || source == GDK_SOURCE_TOUCHSCREEN;
}

// Gives the outer frame, decorations included, in GDK's logical pixels; centring and keeping on
// screen both use it.
GdkRectangle frameRect(GtkWidget* window)
{
    GdkRectangle rect {};
    // A window not shown yet is where it was last moved to, not where the server has it.
    GdkWindow* native = gtk_widget_get_window(window);
    if (native && gdk_window_is_visible(native)) {
        gdk_window_get_frame_extents(native, &rect);
        return rect;
    }
    gtk_window_get_position(GTK_WINDOW(window), &rect.x, &rect.y);
    gtk_window_get_size(GTK_WINDOW(window), &rect.width, &rect.height);
    return rect;
}

// Where a window opens that has not been placed yet.
GdkMonitor* defaultMonitor(GdkDisplay* display)
{
    // Falls back to the first monitor when the display names no primary.
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return primary ? primary : gdk_display_get_monitor(display, 0);
}

// Before realisation there is no native window, so the default monitor stands in.
GdkMonitor* monitorOf(GtkWidget* window)
{
    GdkDisplay* display = gtk_widget_get_display(window);
    if (GdkWindow* native = gtk_widget_get_window(window))
        return gdk_display_get_monitor_at_window(display, native);
    return defaultMonitor(display);
}

// Converts origin and size to left, top, right and bottom: {10, 20, 100, 50} becomes {10, 20, 110,
// 70}.
IntRect toIntRect(const GdkRectangle& rect)
{
    return { rect.x, rect.y, rect.x + rect.width, rect.y + rect.height };
}

// Where the display allows, pixels that the X server reads from shared
// memory: a full frame then makes no trip through the connection, which was
// the slowest step between the main window's mapping and its first frame.
// Elsewhere GDK hands out ordinary pixels.
Image makeBackBuffer(GtkWidget* area, int width, int height)
{
    // The surface is made with scale 1 because the back buffer is already sized in device pixels.
    // A null surface from GDK falls through to an ordinary image.
    if (GdkWindow* native = gtk_widget_get_window(area)) {
        Image shared
            = Image::adopt(gdk_window_create_similar_image_surface(native, CAIRO_FORMAT_ARGB32, width, height, 1));
        if (!shared.isNull())
            return shared;
    }
    return Image(width, height);
}

// Defers closeRequested to an idle callback, so close() never runs listeners, which may destroy
// the window, inside its caller. The weak reference, freed by the second lambda, lets the callback
// skip a window that died or was destroyed in between.
void postClose(const weakPtr<UIWindow>& window)
{
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            if (const ptr<UIWindow> alive = static_cast<weakPtr<UIWindow>*>(data)->lock())
                if (alive->isCreated())
                    alive->closeRequested.emit(*alive);
            return G_SOURCE_REMOVE;
        },
        new weakPtr<UIWindow>(window), [](gpointer data) { delete static_cast<weakPtr<UIWindow>*>(data); });
}

} // namespace

UIWindowGtk::UIWindowGtk() = default;

ptr<UIWindow> UIWindowGtk::makeWindow() const
{
    return makePtr<UIWindowGtk>();
}

// No owner remains in the destructor, so destroy()'s keepAlive cannot lock and it skips emitting
// destroyed; the event is sent here instead.
UIWindowGtk::~UIWindowGtk()
{
    if (state) {
        destroy();
        // Listeners that held the window weakly could not see the destruction.
        destroyed.emit(*this);
    }
}

// Does nothing when the window already exists, when ui is null or when no display opens. State is
// set first because every handler and UI callback wired below goes through it. Widgets are
// realised before the input method gets its client window and before the cursor is set, both of
// which need native windows. The first frame renders before show, so the window does not appear
// blank.
void UIWindowGtk::create(WindowType type, WindowFlags flags, void* parent, ptr<UI> ui)
{
    if (state || !ui || !ensureGtk())
        return;
    installFrameTimer();
    state = std::make_unique<State>();
    state->ui = ui;
    state->type = type;
    state->flags = flags;
    state->forwardKeys = forwardKeys;
    state->parent = parent ? GTK_WINDOW(parent) : nullptr;
    if (state->parent)
        g_object_ref(state->parent);

    const bool layered = type == WindowType::layeredPopup;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    state->window = window;
    if (layered) {
        // Per-pixel alpha needs a compositor; without one the window is opaque with the same content.
        GdkScreen* screen = gtk_widget_get_screen(window);
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen); rgba && gdk_screen_is_composited(screen))
            gtk_widget_set_visual(window, rgba);
        gtk_widget_set_app_paintable(window, TRUE);
    }
    // Only normal and captioned windows get a window-manager frame; popups and children are
    // undecorated.
    gtk_window_set_decorated(GTK_WINDOW(window), type == WindowType::normal || type == WindowType::captioned);
    // Caption only: the window manager is asked to leave out the close box.
    gtk_window_set_deletable(GTK_WINDOW(window), type != WindowType::captioned);
    gtk_window_set_resizable(GTK_WINDOW(window), (flags & resizable) != 0);
    if (state->parent) {
        gtk_window_set_transient_for(GTK_WINDOW(window), state->parent);
        // An owned window has no minimise box: a dialog's type asks the window manager for that.
        if (type == WindowType::normal)
            gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    }
    // Topmost is a hint; the window manager decides whether it stays above the others.
    if ((flags & topMost) != 0 || (state->parent && type != WindowType::child))
        gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    // Drop shadows belong to the window manager's frames: there is nothing to ask for here.

    state->layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // The drawing area receives all pointer and focus events. It must be focusable for the
    // grab_focus calls in onButtonPress and bringToFront.
    state->area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(state->area, TRUE);
    gtk_widget_add_events(state->area,
        GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK
            | GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK
            | GDK_FOCUS_CHANGE_MASK);
    // Packed at the end, so a menu bar added later with pack_start sits above it.
    gtk_box_pack_end(GTK_BOX(state->layout), state->area, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), state->layout);
    // A multicontext lets the user's chosen input method compose text; its commits come back
    // through onImCommit.
    state->im = gtk_im_multicontext_new();
    connectSignals(this);
    gtk_widget_realize(window);
    gtk_widget_realize(state->area);
    gtk_im_context_set_client_window(state->im, gtk_widget_get_window(state->area));
    applyTitleBarTheme(window);
    followColorScheme(window);

    // The scale is set before the first update, so the first layout and fitToUI work at the right
    // scale.
    ui->setScale(getScale());
    ui->update();
    // All of these connections are tied to uiToken, so destroy cuts them at once by resetting it.
    ui->sizeChanged.connect(state->uiToken, [this](const Size&) { fitToUI(); });
    ui->dirtyRegionChanged.connect(state->uiToken, [this](const Region& region) { invalidate(region); });
    ui->cursorChanged.connect(state->uiToken, [this](MouseCursor cursor) {
        // Only a changed cursor is sent to GDK.
        if (state && cursor != state->cursor)
            setCursor(cursor);
    });
    ui->dragEnded.connect(state->uiToken, [this](const ptr<MetaModePayload>&) {
        if (state)
            state->pendingPayload.reset();
    });
    // Marks the whole root dirty, so the first present draws everything.
    ui->invalidateRect(ui->getRoot()->getBounds());
    registerDropTarget();
    rebuildMenuBar();
    // fitToUI sizes the window to the UI first; applySizeLimits then records and applies the
    // minimum and maximum sizes.
    fitToUI();
    applySizeLimits();

    FrameTicker::shared().addWindow(sharedFromRaw(static_cast<UIWindow*>(this)));
    // The first frame is rendered before the window is shown.
    frame(0);
    // A window created with startHidden also stops following its owner's show and hide until
    // show() is called.
    state->followOwnerVisibility = (flags & startHidden) == 0;
    if (state->followOwnerVisibility)
        show();
    // The timer carries the raw this. destroy removes the source, and the destructor calls
    // destroy.
    state->timerId = g_timeout_add(
        windowTimerMs, [](gpointer self) -> gboolean { return static_cast<UIWindowGtk*>(self)->onTimer(); }, this);
    setCursor(MouseCursor::arrow);
    setIcon(L"winicons/win32.ico");
    // The window is handed to the UI last, once everything the UI may call back into exists.
    ui->setWindow(sharedFromRaw(static_cast<UIWindow*>(this)));
}

// Every handler gets the raw window pointer as user data, and destroy disconnects them by that
// same pointer. Pointer, draw and size signals go to the drawing area; keys, focus, closing,
// geometry and scale go to the top-level window.
void UIWindowGtk::connectSignals(UIWindowGtk* self)
{
    State& s = *self->state;
    GtkWidget* area = s.area;
    GtkWidget* window = s.window;
    g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer w) -> gboolean {
        return static_cast<UIWindowGtk*>(w)->onDraw(cr);
    }),
        self);
    g_signal_connect(area, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer w) -> gboolean {
        return static_cast<UIWindowGtk*>(w)->onButtonPress(e);
    }),
        self);
    g_signal_connect(area, "button-release-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer w) -> gboolean {
            return static_cast<UIWindowGtk*>(w)->onButtonRelease(e);
        }),
        self);
    g_signal_connect(area, "motion-notify-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventMotion* e, gpointer w) -> gboolean {
            return static_cast<UIWindowGtk*>(w)->onMotionNotify(e);
        }),
        self);
    g_signal_connect(area, "scroll-event", G_CALLBACK(+[](GtkWidget*, GdkEventScroll* e, gpointer w) -> gboolean {
        return static_cast<UIWindowGtk*>(w)->onScroll(e);
    }),
        self);
    g_signal_connect(area, "leave-notify-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventCrossing* e, gpointer w) -> gboolean {
            return static_cast<UIWindowGtk*>(w)->onLeaveNotify(e);
        }),
        self);
    g_signal_connect(area, "grab-broken-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventGrabBroken* e, gpointer w) -> gboolean {
            return static_cast<UIWindowGtk*>(w)->onGrabBroken(e);
        }),
        self);
    g_signal_connect(area, "size-allocate", G_CALLBACK(+[](GtkWidget*, GtkAllocation* allocation, gpointer w) {
        static_cast<UIWindowGtk*>(w)->onSizeAllocate(allocation->width, allocation->height);
    }),
        self);
    // Key events are taken on the top-level window, before the focus widget and GTK's key bindings.
    g_signal_connect(window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer w) -> gboolean {
        return static_cast<UIWindowGtk*>(w)->onKeyPress(e);
    }),
        self);
    g_signal_connect(window, "key-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer w) -> gboolean {
        return static_cast<UIWindowGtk*>(w)->onKeyRelease(e);
    }),
        self);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEventFocus* e, gpointer w) -> gboolean {
        return static_cast<UIWindowGtk*>(w)->onFocusIn(e);
    }),
        self);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEventFocus* e, gpointer w) -> gboolean {
        return static_cast<UIWindowGtk*>(w)->onFocusOut(e);
    }),
        self);
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEventAny* e, gpointer w) -> gboolean {
        return static_cast<UIWindowGtk*>(w)->onDeleteEvent(e);
    }),
        self);
    g_signal_connect(window, "configure-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* e, gpointer w) -> gboolean {
            static_cast<UIWindowGtk*>(w)->onConfigure(e);
            // FALSE lets GTK process the configure event as well.
            return FALSE;
        }),
        self);
    // Both the window's integer scale factor and the desktop's text dpi feed getScale, so a change
    // in either recomputes it.
    g_signal_connect_swapped(window, "notify::scale-factor",
        G_CALLBACK(+[](gpointer w) { static_cast<UIWindowGtk*>(w)->onScaleChanged(); }), self);
    g_signal_connect_swapped(gtk_settings_get_for_screen(gtk_widget_get_screen(window)), "notify::gtk-xft-dpi",
        G_CALLBACK(+[](gpointer w) { static_cast<UIWindowGtk*>(w)->onScaleChanged(); }), self);
    g_signal_connect(s.im, "commit",
        G_CALLBACK(+[](GtkIMContext*, gchar* text, gpointer w) { static_cast<UIWindowGtk*>(w)->onImCommit(text); }),
        self);
    // An owned window shows and hides along with its owner; onOwnerVisibilityChanged makes the
    // decision.
    if (s.parent) {
        const auto ownerChanged
            = G_CALLBACK(+[](gpointer w) { static_cast<UIWindowGtk*>(w)->onOwnerVisibilityChanged(); });
        g_signal_connect_swapped(s.parent, "show", ownerChanged, self);
        g_signal_connect_swapped(s.parent, "hide", ownerChanged, self);
    }
}

// Moves state out first, so every method and callback reached from here sees a destroyed window
// and returns. It then detaches from the ticker and the UI, ends any drag, cuts the UI
// connections, removes the GLib sources, disconnects every handler keyed on this, emits destroyed
// and destroys the widgets. A running runModal loop is told to quit last, and runModal then finds
// state null.
void UIWindowGtk::destroy()
{
    if (!state)
        return;
    // Listeners of destroyed may drop the last reference: the window lives until this returns.
    const ptr<UIWindow> keepAlive = boost::weak_from_raw(static_cast<UIWindow*>(this)).lock();
    const std::unique_ptr<State> gone = std::move(state);
    FrameTicker::shared().removeWindow(*this);
    if (gone->ui->getWindow().get() == this)
        gone->ui->setWindow(nullptr);
    // A drag over the window ends with it.
    if (gone->pendingPayload)
        gone->ui->endMetaMode();
    // Resetting the token disconnects every UI and menu callback bound to it.
    gone->uiToken.reset();
    g_source_remove(gone->timerId);
    if (gone->moveSizeQuietSource)
        g_source_remove(gone->moveSizeQuietSource);
    if (gone->dropLeaveSource)
        g_source_remove(gone->dropLeaveSource);
    if (gone->dropContext)
        g_object_unref(gone->dropContext);
    // Disconnected before the widget is destroyed, so signals emitted during teardown, such as
    // focus-out, no longer reach this object.
    g_signal_handlers_disconnect_by_data(gone->window, this);
    g_signal_handlers_disconnect_by_data(gone->area, this);
    g_signal_handlers_disconnect_by_data(gone->im, this);
    g_signal_handlers_disconnect_by_data(gtk_settings_get_for_screen(gtk_widget_get_screen(gone->window)), this);
    if (gone->parent)
        g_signal_handlers_disconnect_by_data(gone->parent, this);
    // The input method drops the area's native window before that window goes.
    gtk_im_context_set_client_window(gone->im, nullptr);
    if (keepAlive)
        destroyed.emit(*this);
    gtk_widget_destroy(gone->window);
    if (gone->modalLoop)
        gone->modalLoop->quit();
}

// False once no shared pointer owns the window, as in the destructor. Emitters check it, so
// listeners are only sent a window that is still owned.
bool UIWindowGtk::isAlive() const
{
    return !boost::weak_from_raw(const_cast<UIWindow*>(static_cast<const UIWindow*>(this))).expired();
}

// GTK's integer factor between logical and device pixels, at least 1. At 2, for example, a
// 400-wide allocation is 800 device pixels.
int UIWindowGtk::deviceScale() const
{
    return state ? std::max(1, gtk_widget_get_scale_factor(state->window)) : 1;
}

// Also works before create, using the default screen and its first monitor. With perMonitorDpi
// set, the text dpi multiplies the device scale: device 2 and 120 dpi give 2 × 120 / 96 = 2.5. A
// resolution of zero or below, as GDK reports when none is set, leaves the device scale.
float UIWindowGtk::getScale() const
{
    if (!state && !ensureGtk())
        return 1.0f;
    GdkScreen* screen = state ? gtk_widget_get_screen(state->window) : gdk_screen_get_default();
    const float device = state
        ? static_cast<float>(deviceScale())
        : static_cast<float>(gdk_monitor_get_scale_factor(gdk_display_get_monitor(gdk_display_get_default(), 0)));
    if (!perMonitorDpi || !screen)
        return device;
    // The text resolution (Xft.dpi, times GDK_DPI_SCALE) scales on top of the device scale.
    const double dpi = gdk_screen_get_resolution(screen);
    return dpi > 0 ? device * static_cast<float>(dpi) / referenceDpi : device;
}

ptr<UI> UIWindowGtk::getUI() const
{
    return state ? state->ui : nullptr;
}

// Emits modifiersRefreshed before handing the flags to the UI. A listener may destroy the window,
// hence the second check of state.
void UIWindowGtk::refreshModifiers()
{
    if (!state || !isAlive())
        return;
    const ptr<UI> ui = state->ui;
    modifiersRefreshed.emit(state->modifiers);
    if (state)
        ui->setModifiers(state->modifiers);
}

// Brings the UI up to date with input recorded since the last call: modifiers first, then the
// pointer. Handlers call it before passing on their own event, so the UI sees earlier input first.
void UIWindowGtk::refreshInput()
{
    if (!state)
        return;
    const ptr<UI> ui = state->ui;
    refreshModifiers();
    if (state)
        state->pointer.refresh(*ui);
}

// Each frame runs in order: catch up on input, animate, lay out, refresh the size limits, then
// render what became dirty. create calls it once with zero elapsed time.
void UIWindowGtk::frame(float elapsedSeconds)
{
    if (!state)
        return;
    // A local copy keeps the UI alive for this call even if a listener reached through
    // refreshInput destroys the window.
    const ptr<UI> ui = state->ui;
    refreshInput();
    ui->runAnimationFrame(elapsedSeconds);
    ui->update();
    applySizeLimits();
    present();
}

// Only gathers regions; nothing is drawn until the next present.
void UIWindowGtk::invalidate(const Region& region)
{
    if (state)
        state->dirty.unite(region);
}

void UIWindowGtk::present()
{
    if (!state)
        return;
    const UI::PixelSize size = state->ui->getPixelSize();
    // A buffer of the wrong size is replaced, and the whole area is marked dirty because the new
    // pixels hold nothing yet. The buffer is at least 1 × 1.
    if (state->backBuffer.isNull() || state->backBuffer.width() != size.width
        || state->backBuffer.height() != size.height) {
        state->backBuffer = makeBackBuffer(state->area, std::max(size.width, 1), std::max(size.height, 1));
        state->dirty = Region(IntRect { 0, 0, size.width, size.height });
    }
    if (state->backBuffer.isNull()) {
        // Skipped, not fatal: a later size may fit again.
        static bool reported = false;
        if (!std::exchange(reported, true))
            logWarningLine(L"A back buffer of ", size.width, L" x ", size.height,
                L" pixels cannot be allocated; frames are skipped");
        state->dirty.clear();
        return;
    }
    if (state->dirty.isEmpty())
        return;
    // Waits while the X server may still be reading the last frame out of shared memory.
    cairo_surface_flush(state->backBuffer.cairoSurface());
    {
        // Scoped so the canvas is released before the redraw is queued.
        Canvas canvas(state->backBuffer);
        state->ui->render(canvas, state->dirty);
    }
    lastRendered = state->dirty;
    const IntRect bounds = state->dirty.bounds();
    state->dirty.clear();
    // Device-pixel bounds become logical pixels, with left and top rounded down and right and
    // bottom rounded up so that no partly covered pixel is missed. At scale 2, bounds {3, 5, 9,
    // 10} give x 1, y 2, width 4 and height 3.
    const int scale = deviceScale();
    const int left = bounds.left / scale;
    const int top = bounds.top / scale;
    gtk_widget_queue_draw_area(
        state->area, left, top, (bounds.right + scale - 1) / scale - left, (bounds.bottom + scale - 1) / scale - top);
}

// Returning TRUE stops any other handler from painting the area. Before the first buffer exists,
// nothing is painted.
bool UIWindowGtk::onDraw(cairo_t* cr)
{
    if (!state || state->backBuffer.isNull())
        return TRUE;
    // Back-buffer pixels are device pixels: undo GTK's scale so that they land 1:1.
    const double scale = deviceScale();
    cairo_save(cr);
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    cairo_set_source_surface(cr, state->backBuffer.cairoSurface(), 0, 0);
    // Nearest filtering keeps pixels exact, and SOURCE replaces rather than blends, so transparent
    // pixels of a layered popup stay transparent.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    return TRUE;
}

// Sizes the window to the UI's pixel size, converted to logical pixels and rounded up: 801 device
// pixels at scale 2 become 401. A fixed-size window only sets the area's size request. A resizable
// one is resized with the menu bar's height added, unless its area already matches exactly.
void UIWindowGtk::fitToUI()
{
    if (!state)
        return;
    const UI::PixelSize size = state->ui->getPixelSize();
    const int scale = deviceScale();
    const int width = std::max(1, (size.width + scale - 1) / scale);
    const int height = std::max(1, (size.height + scale - 1) / scale);
    if ((state->flags & resizable) == 0) {
        gtk_widget_set_size_request(state->area, width, height);
        return;
    }
    GtkAllocation allocation;
    gtk_widget_get_allocation(state->area, &allocation);
    // Skips the resize when the allocation already matches the UI, as it does once onSizeAllocate
    // has set the UI from it.
    if (allocation.width * scale == size.width && allocation.height * scale == size.height)
        return;
    const int menuHeight = state->menuBar ? gtk_widget_get_allocated_height(state->menuBar) : 0;
    // Both calls are needed: the default size counts before the window is first mapped, and resize
    // afterwards.
    gtk_window_set_default_size(GTK_WINDOW(state->window), width, height + menuHeight);
    gtk_window_resize(GTK_WINDOW(state->window), width, height + menuHeight);
}

// Runs each frame but touches GTK only when the root's limits changed. The minimum goes on the
// drawing area as a size request, rounded up. The maximum goes to the window as a geometry hint,
// rounded down, with the menu bar's height added because the hint covers the whole window.
void UIWindowGtk::applySizeLimits()
{
    if (!state || (state->flags & resizable) == 0)
        return;
    const WindowSizeLimits limits = windowSizeLimits(*state->ui->getRoot(), state->ui->getScale());
    const WindowSizeLimits& applied = state->appliedLimits;
    if (limits.minWidth == applied.minWidth && limits.minHeight == applied.minHeight
        && limits.maxWidth == applied.maxWidth && limits.maxHeight == applied.maxHeight)
        return;
    state->appliedLimits = limits;
    const int scale = deviceScale();
    gtk_widget_set_size_request(state->area, std::max(1, (limits.minWidth + scale - 1) / scale),
        std::max(1, (limits.minHeight + scale - 1) / scale));
    const int menuHeight = state->menuBar ? gtk_widget_get_allocated_height(state->menuBar) : 0;
    GdkGeometry geometry {};
    geometry.max_width = limits.maxWidth / scale;
    geometry.max_height = limits.maxHeight / scale + menuHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(state->window), nullptr, &geometry, GDK_HINT_MAX_SIZE);
}

void UIWindowGtk::onSizeAllocate(int width, int height)
{
    if (!state)
        return;
    const ptr<UI> ui = state->ui;
    const int scale = deviceScale();
    const Size client { static_cast<float>(width * scale), static_cast<float>(height * scale) };
    if (GdkWindow* native = gtk_widget_get_window(state->window)) {
        // restoredClientSize is recorded only while the window is not minimised, maximised or
        // full-screen, so it keeps the last normal size.
        const GdkWindowState windowState = gdk_window_get_state(native);
        if ((windowState & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))
            == 0)
            state->restoredClientSize = client;
    }
    refreshInput();
    // Only resizable windows follow their allocation. The root gets UI units: 1600 device pixels
    // at UI scale 2 is 800.
    if (state && (state->flags & resizable) != 0) {
        const float s = ui->getScale();
        ui->getRoot()->setFixedSize(client.width / s, client.height / s);
        ui->update();
    }
}

// Recomputes the scale when GTK's scale factor or the text dpi changes.
void UIWindowGtk::onScaleChanged()
{
    if (!state)
        return;
    const ptr<UI> ui = state->ui;
    refreshInput();
    ui->setScale(getScale());
    ui->update();
}

// Only records the move, in device pixels; it reaches the UI at the next refreshInput, from a
// frame or from another event.
bool UIWindowGtk::onMotionNotify(GdkEventMotion* event)
{
    if (!state)
        return FALSE;
    const float scale = static_cast<float>(deviceScale());
    state->pointer.recordPen(isPen(reinterpret_cast<GdkEvent*>(event)));
    state->pointer.recordMove(Point { static_cast<float>(event->x) * scale, static_cast<float>(event->y) * scale });
    state->modifiers = modifiersFromGdk(event->state);
    return TRUE;
}

bool UIWindowGtk::onButtonPress(GdkEventButton* event)
{
    if (!state)
        return FALSE;
    if (event->type == GDK_BUTTON_PRESS) {
        // GDK queues a second press right before the double click it makes of
        // it: the double click stands for that press, as it does on other systems.
        if (GdkEvent* next = gdk_event_peek()) {
            const bool doubleClickFollows = next->type == GDK_2BUTTON_PRESS;
            gdk_event_free(next);
            if (doubleClickFollows)
                return TRUE;
        }
    } else if (event->type != GDK_2BUTTON_PRESS) {
        // A triple click's third press already arrived as a plain press.
        return TRUE;
    }
    // The press position is recorded and dispatched first, so the UI sees the pointer where the
    // click happened.
    const ptr<UI> ui = state->ui;
    const float scale = static_cast<float>(deviceScale());
    state->pointer.recordPen(isPen(reinterpret_cast<GdkEvent*>(event)));
    state->pointer.recordMove(Point { static_cast<float>(event->x) * scale, static_cast<float>(event->y) * scale });
    state->modifiers = modifiersFromGdk(event->state);
    refreshInput();
    if (!state)
        return TRUE;
    // A click takes keyboard focus for the area, so key events and the input method follow it.
    gtk_widget_grab_focus(state->area);
    const MouseButton button = buttonFromGdk(event->button);
    if (event->type == GDK_2BUTTON_PRESS) {
        // A double click that the UI does not take becomes a plain press, so the second click
        // still counts.
        if (!ui->mouseDoubleClick(button))
            ui->mouseDown(button);
    } else {
        ui->mouseDown(button);
    }
    ui->update();
    return TRUE;
}

bool UIWindowGtk::onButtonRelease(GdkEventButton* event)
{
    if (!state)
        return FALSE;
    const ptr<UI> ui = state->ui;
    const float scale = static_cast<float>(deviceScale());
    state->pointer.recordMove(Point { static_cast<float>(event->x) * scale, static_cast<float>(event->y) * scale });
    state->modifiers = modifiersFromGdk(event->state);
    refreshInput();
    ui->mouseUp(buttonFromGdk(event->button));
    ui->update();
    return TRUE;
}

// Each discrete step is one notch, and smooth deltas pass through as fractions. GDK counts
// downward as positive y, so y is negated: scrolling up gives +1.
bool UIWindowGtk::onScroll(GdkEventScroll* event)
{
    if (!state)
        return FALSE;
    const ptr<UI> ui = state->ui;
    state->modifiers = modifiersFromGdk(event->state);
    refreshInput();
    Point notches;
    switch (event->direction) {
    case GDK_SCROLL_UP:
        notches = { 0, 1 };
        break;
    case GDK_SCROLL_DOWN:
        notches = { 0, -1 };
        break;
    case GDK_SCROLL_LEFT:
        notches = { -1, 0 };
        break;
    case GDK_SCROLL_RIGHT:
        notches = { 1, 0 };
        break;
    case GDK_SCROLL_SMOOTH:
        notches = { static_cast<float>(event->delta_x), static_cast<float>(-event->delta_y) };
        break;
    }
    ui->mouseWheel(notches);
    ui->update();
    return TRUE;
}

bool UIWindowGtk::onLeaveNotify(GdkEventCrossing* event)
{
    // Moving onto a child window of our own is not leaving.
    if (!state || event->detail == GDK_NOTIFY_INFERIOR)
        return FALSE;
    const ptr<UI> ui = state->ui;
    refreshInput();
    ui->mouseLeave();
    ui->update();
    if (state)
        state->pointer.forgetDispatched();
    return FALSE;
}

// The pointer grab went elsewhere, so the UI's mouse capture is released. Left in place, the
// capture would wait for a release that does not come here.
bool UIWindowGtk::onGrabBroken(GdkEventGrabBroken*)
{
    if (!state)
        return FALSE;
    const ptr<UI> ui = state->ui;
    refreshInput();
    ui->releaseMouseCapture();
    ui->update();
    return FALSE;
}

bool UIWindowGtk::onFocusIn(GdkEventFocus*)
{
    if (!state)
        return FALSE;
    const ptr<UI> ui = state->ui;
    refreshInput();
    // The input method is told of focus changes, so composing starts and stops with the window.
    gtk_im_context_focus_in(state->im);
    ui->windowFocusGained();
    ui->update();
    return FALSE;
}

bool UIWindowGtk::onFocusOut(GdkEventFocus*)
{
    if (!state)
        return FALSE;
    const ptr<UI> ui = state->ui;
    refreshInput();
    if (state)
        gtk_im_context_focus_out(state->im);
    ui->windowFocusLost();
    ui->update();
    return FALSE;
}

bool UIWindowGtk::onKeyPress(GdkEventKey* event)
{
    if (!state)
        return FALSE;
    const ptr<UI> ui = state->ui;
    // Holds the window through the UI, menu and input-method calls, any of which may destroy it;
    // state is rechecked after each of them.
    const ptr<UIWindow> keepAlive = boost::weak_from_raw(static_cast<UIWindow*>(this)).lock();
    // GDK's state predates this key, so a Ctrl press arrives without CONTROL_MASK;
    // modifiersAfterKey adds it.
    state->modifiers = modifiersAfterKey(modifiersFromGdk(event->state), event->keyval, true);
    refreshModifiers();
    // Looks up the key's value with no modifiers in its group, so Shift+1 reports '1'. If the
    // lookup fails, the reported keyval stays.
    guint baseKeyval = event->keyval;
    gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(event->window)),
        event->hardware_keycode, GdkModifierType {}, event->group, &baseKeyval, nullptr, nullptr, nullptr);
    const KeyCode code = keyCodeFromGdk(baseKeyval, event->keyval);
    bool handled = ui->keyDown(code);
    // Keys the UI did not take are tried as menu hotkeys, with the UI's modifiers.
    if (!handled)
        handled = handleMenuHotkey(ui->getModifiers(), code);
    // The input method sees every press, taken or not, so that composing keeps
    // its state; its commits are the only typed text.
    if (state) {
        // keyHandled points at the local handled only while filtering, so that onImCommit can mark
        // the key taken when the UI accepts typed text. It is cleared before handled goes out of
        // scope.
        state->keyHandled = &handled;
        gtk_im_context_filter_keypress(state->im, event);
        if (state)
            state->keyHandled = nullptr;
    }
    // An owned window with forwardKeys set passes keys it did not take to its owner's widget.
    if (!handled && state && state->forwardKeys && state->parent)
        gtk_widget_event(GTK_WIDGET(state->parent), reinterpret_cast<GdkEvent*>(event));
    if (state)
        ui->update();
    // Keys never go on to GTK's own bindings (menu bar, close, focus moves).
    return TRUE;
}

// Mirrors onKeyPress without menu hotkeys; here the input method's result does not count towards
// handled.
bool UIWindowGtk::onKeyRelease(GdkEventKey* event)
{
    if (!state)
        return FALSE;
    const ptr<UI> ui = state->ui;
    state->modifiers = modifiersAfterKey(modifiersFromGdk(event->state), event->keyval, false);
    refreshModifiers();
    guint baseKeyval = event->keyval;
    gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(event->window)),
        event->hardware_keycode, GdkModifierType {}, event->group, &baseKeyval, nullptr, nullptr, nullptr);
    const bool handled = ui->keyUp(keyCodeFromGdk(baseKeyval, event->keyval));
    if (state)
        gtk_im_context_filter_keypress(state->im, event);
    if (!handled && state && state->forwardKeys && state->parent)
        gtk_widget_event(GTK_WIDGET(state->parent), reinterpret_cast<GdkEvent*>(event));
    if (state)
        ui->update();
    return TRUE;
}

void UIWindowGtk::onImCommit(const char* text)
{
    if (!state || !text)
        return;
    const ptr<UI> ui = state->ui;
    bool* keyHandled = state->keyHandled;
    // On Linux, wchar_t is 32 bits, so each character from fromUtf8 is one whole code point.
    for (const wchar_t character : fromUtf8(text)) {
        const bool taken = ui->charTyped(static_cast<char32_t>(character));
        if (keyHandled && taken)
            *keyHandled = true;
    }
}

bool UIWindowGtk::onDeleteEvent(GdkEventAny*)
{
    if (state && isAlive()) {
        refreshInput();
        closeRequested.emit(*this);
    }
    // The window stays until a listener destroys it.
    return TRUE;
}

// Returning G_SOURCE_CONTINUE keeps the timer running until destroy removes it.
bool UIWindowGtk::onTimer()
{
    if (isAlive())
        timerTick.emit(*this);
    return G_SOURCE_CONTINUE;
}

// Each new geometry restarts a 200 ms one-shot timer, so moveSizeEnded fires only once no new
// geometry has arrived for that long. A repeat of the same geometry does not restart it.
void UIWindowGtk::onConfigure(GdkEventConfigure* event)
{
    if (!state)
        return;
    const GdkRectangle geometry { event->x, event->y, event->width, event->height };
    if (gdk_rectangle_equal(&geometry, &state->configured))
        return;
    // The first geometry is where the window was placed, not a move.
    const bool placed = state->configured.width == 0;
    state->configured = geometry;
    if (placed)
        return;
    if (state->moveSizeQuietSource)
        g_source_remove(state->moveSizeQuietSource);
    state->moveSizeQuietSource = g_timeout_add(
        moveSizeQuietMs,
        [](gpointer self) -> gboolean {
            auto* window = static_cast<UIWindowGtk*>(self);
            // Cleared before emitting, so a destroy called by a listener does not remove the
            // source GLib is already finishing.
            window->state->moveSizeQuietSource = 0;
            if (window->isAlive())
                window->moveSizeEnded.emit(*window);
            return G_SOURCE_REMOVE;
        },
        this);
}

void UIWindowGtk::onOwnerVisibilityChanged()
{
    if (!state)
        return;
    refreshInput();
    // Shown only when the owner is visible and this window follows it; otherwise hidden, including
    // whenever the owner hides.
    if (state->followOwnerVisibility && gtk_widget_get_visible(GTK_WIDGET(state->parent)))
        gtk_widget_show(state->window);
    else
        gtk_widget_hide(state->window);
}

bool UIWindowGtk::handleMenuHotkey(Modifiers modifiers, KeyCode code)
{
    return triggerMenuHotkey(menu, modifiers, code);
}

void UIWindowGtk::setCursor(MouseCursor cursor)
{
    // The cursor is recorded first so setCursorVisible can reapply it. While cursorHidden is set,
    // the hidden cursor overrides any shape.
    state->cursor = cursor;
    GdkWindow* native = gtk_widget_get_window(state->area);
    if (!native)
        return;
    GdkDisplay* display = gtk_widget_get_display(state->area);
    gdk_window_set_cursor(native, state->cursorHidden ? gdkHiddenCursor(display) : gdkCursorFor(display, cursor));
}

void UIWindowGtk::setCursorVisible(bool visible)
{
    if (!state)
        return;
    state->cursorHidden = !visible;
    setCursor(state->cursor);
}

// Takes device pixels relative to the area, converts them to logical pixels and adds the area's
// screen origin. At scale 2, (101, 40) with origin (300, 200) warps to (351, 220).
void UIWindowGtk::setCursorPosition(Point position)
{
    GdkWindow* native = state ? gtk_widget_get_window(state->area) : nullptr;
    if (!native)
        return;
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(native, &originX, &originY);
    const float scale = static_cast<float>(deviceScale());
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(state->area));
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
        gdk_device_warp(pointer, gtk_widget_get_screen(state->area),
            originX + static_cast<int>(std::lround(position.x / scale)),
            originY + static_cast<int>(std::lround(position.y / scale)));
}

bool UIWindowGtk::setTitle(const std::wstring& title)
{
    if (!state)
        return false;
    gtk_window_set_title(GTK_WINDOW(state->window), toUtf8(title).c_str());
    return true;
}

bool UIWindowGtk::setIcon(const std::wstring&)
{
    // Icons come from the program's embedded resources; until an icon is
    // found there the desktop's default stays, as with a missing icon.
    return state != nullptr;
}

bool UIWindowGtk::setMenu(const ptr<OsMenu>& newMenu)
{
    // Can be set before create, since create builds the bar.
    menu = newMenu;
    rebuildMenuBar();
    return true;
}

void UIWindowGtk::rebuildMenuBar()
{
    if (!state)
        return;
    // The old bar is destroyed, and a new one is packed at the start of the box, above the drawing
    // area.
    if (state->menuBar) {
        gtk_widget_destroy(state->menuBar);
        state->menuBar = nullptr;
    }
    if (!menu)
        return;
    state->menuBar = createMenu(menu->children, true);
    gtk_box_pack_start(GTK_BOX(state->layout), state->menuBar, FALSE, FALSE, 0);
    // A changed node rebuilds the bar, which refreshes every item from its node.
    const std::function<void(const ptr<OsMenu>&)> follow = [this, &follow](const ptr<OsMenu>& node) {
        if (!node)
            return;
        node->onChanged.then(state->uiToken, [this] { rebuildMenuBar(); });
        for (const ptr<OsMenu>& child : node->children)
            follow(child);
    };
    for (const ptr<OsMenu>& child : menu->children)
        follow(child);
}

bool UIWindowGtk::bringToFront()
{
    if (!state)
        return false;
    // The window manager may refuse to raise or focus a window; presenting asks it to.
    gtk_widget_show_all(state->window);
    gtk_window_present(GTK_WINDOW(state->window));
    gtk_widget_grab_focus(state->area);
    return true;
}

bool UIWindowGtk::centerOnMonitor()
{
    if (!state)
        return false;
    // Centres the whole frame, decorations included, in the work area of the monitor the window is
    // on.
    GdkRectangle work {};
    if (GdkMonitor* monitor = monitorOf(state->window))
        gdk_monitor_get_workarea(monitor, &work);
    const GdkRectangle frame = frameRect(state->window);
    const IntRect placed = centerRectIn(frame.width, frame.height, toIntRect(work));
    gtk_window_move(GTK_WINDOW(state->window), placed.left, placed.top);
    return true;
}

bool UIWindowGtk::centerOverWindow(void* other)
{
    // other is taken to be a GtkWidget. The frame's centre is put on the other window's centre,
    // but never left of or above the work area. A 400-wide window over a 200-wide one at x 0 would
    // land at x −100, so it is held at the work area's left edge.
    if (!state || !other)
        return false;
    GdkRectangle work {};
    if (GdkMonitor* monitor = monitorOf(state->window))
        gdk_monitor_get_workarea(monitor, &work);
    const GdkRectangle over = frameRect(GTK_WIDGET(other));
    const GdkRectangle frame = frameRect(state->window);
    const int x = std::max(over.x + over.width / 2 - frame.width / 2, work.x);
    const int y = std::max(over.y + over.height / 2 - frame.height / 2, work.y);
    gtk_window_move(GTK_WINDOW(state->window), x, y);
    return true;
}

bool UIWindowGtk::close()
{
    if (!state)
        return false;
    // Only posts the request; closeRequested comes later from the main loop, and only if the
    // window still exists.
    postClose(boost::weak_from_raw(static_cast<UIWindow*>(this)));
    return true;
}

bool UIWindowGtk::minimize()
{
    if (!state)
        return false;
    gtk_window_iconify(GTK_WINDOW(state->window));
    return true;
}

bool UIWindowGtk::restore()
{
    if (!state)
        return false;
    // Both de-iconifies and unmaximises, so a minimised or maximised window returns to its normal
    // size.
    gtk_window_deiconify(GTK_WINDOW(state->window));
    gtk_window_unmaximize(GTK_WINDOW(state->window));
    return true;
}

bool UIWindowGtk::maximize()
{
    if (!state)
        return false;
    gtk_window_maximize(GTK_WINDOW(state->window));
    return true;
}

bool UIWindowGtk::isMinimized()
{
    GdkWindow* native = state ? gtk_widget_get_window(state->window) : nullptr;
    return native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool UIWindowGtk::keepInsideMonitor(std::optional<Point> clientPoint)
{
    if (!state)
        return false;
    GdkDisplay* display = gtk_widget_get_display(state->window);
    GdkMonitor* monitor = nullptr;
    const int scale = deviceScale();
    // With a client point, the monitor under that point is used: the point is converted to screen
    // device pixels and then divided to GDK's logical ones. Otherwise the window's own monitor is
    // used.
    if (clientPoint) {
        const Point screen = clientToScreen(*clientPoint);
        monitor = gdk_display_get_monitor_at_point(
            display, static_cast<int>(screen.x) / scale, static_cast<int>(screen.y) / scale);
    } else {
        monitor = monitorOf(state->window);
    }
    // With no monitor, the bounds are unlimited.
    IntRect bounds { 0, 0, INT_MAX, INT_MAX };
    if (monitor) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        bounds = toIntRect(geometry);
    }
    const IntRect placed = keepRectInside(toIntRect(frameRect(state->window)), bounds);
    // setScreenPosition takes device pixels, hence the multiplication by the scale.
    setScreenPosition(Point { static_cast<float>(placed.left * scale), static_cast<float>(placed.top * scale) });
    return true;
}

// show and hide also set whether the window follows its owner's visibility, so an explicit hide is
// not undone when the owner reappears.
void UIWindowGtk::show()
{
    state->followOwnerVisibility = true;
    gtk_widget_show_all(state->window);
    gtk_widget_queue_draw(state->area);
}

void UIWindowGtk::hide()
{
    state->followOwnerVisibility = false;
    gtk_widget_hide(state->window);
}

// Disables the top of the owner chain, not just the direct owner, and holds a reference to it
// while it is disabled. The nested loop runs until destroy quits it. The owner is then re-enabled
// and raised. Returns 0.
int UIWindowGtk::runModal()
{
    if (!state)
        return 0;
    // Keeps this object valid after the loop, since destroy may have dropped the last owner
    // meanwhile.
    const ptr<UIWindow> keepAlive = boost::weak_from_raw(static_cast<UIWindow*>(this)).lock();
    GtkWindow* top = state->parent;
    while (top && gtk_window_get_transient_for(top))
        top = gtk_window_get_transient_for(top);
    const bool disableTop = top && GTK_WIDGET(top) != state->window;
    if (disableTop) {
        g_object_ref(top);
        gtk_widget_set_sensitive(GTK_WIDGET(top), FALSE);
    }
    state->ui->releaseMouseCapture();
    MessageLoop loop;
    state->modalLoop = &loop;
    loop.run();
    if (state)
        state->modalLoop = nullptr;
    if (disableTop) {
        gtk_widget_set_sensitive(GTK_WIDGET(top), TRUE);
        gtk_window_present(top);
        g_object_unref(top);
    }
    return 0;
}

// Client points are in UI units. They are scaled by the UI scale, rounded and added to the area's
// origin in device pixels. At device scale 2 and UI scale 2.5, (10, 4) with origin (100, 50) gives
// (225, 110).
Point UIWindowGtk::clientToScreen(Point clientPoint)
{
    GdkWindow* native = state ? gtk_widget_get_window(state->area) : nullptr;
    if (!native)
        return {};
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(native, &originX, &originY);
    const float scale = static_cast<float>(deviceScale());
    const float uiScale = state->ui->getScale();
    return { static_cast<float>(originX) * scale + std::round(clientPoint.x * uiScale),
        static_cast<float>(originY) * scale + std::round(clientPoint.y * uiScale) };
}

Point UIWindowGtk::getScreenPosition()
{
    if (!state)
        return {};
    // The frame's top-left corner, in device pixels.
    const GdkRectangle frame = frameRect(state->window);
    const float scale = static_cast<float>(deviceScale());
    return { static_cast<float>(frame.x) * scale, static_cast<float>(frame.y) * scale };
}

void UIWindowGtk::setScreenPosition(Point screenPosition)
{
    if (!state)
        return;
    const float scale = static_cast<float>(deviceScale());
    // Converts device pixels to logical ones, rounding: 301 at scale 2 becomes 151.
    gtk_window_move(GTK_WINDOW(state->window), static_cast<int>(std::lround(screenPosition.x / scale)),
        static_cast<int>(std::lround(screenPosition.y / scale)));
}

Size UIWindowGtk::getMonitorSize()
{
    GdkMonitor* monitor = state ? monitorOf(state->window) : nullptr;
    if (!monitor)
        return UIWindow::getMonitorSize();
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const float scale = static_cast<float>(deviceScale());
    return { static_cast<float>(geometry.width) * scale, static_cast<float>(geometry.height) * scale };
}

// Usable before create: with no state, it uses the default monitor and that monitor's own scale
// factor.
Size UIWindowGtk::getWorkAreaSize()
{
    if (!state && !ensureGtk())
        return UIWindow::getWorkAreaSize();
    GdkMonitor* monitor = state ? monitorOf(state->window) : defaultMonitor(gdk_display_get_default());
    if (!monitor)
        return UIWindow::getWorkAreaSize();
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    const float scale = static_cast<float>(state ? deviceScale() : gdk_monitor_get_scale_factor(monitor));
    return { static_cast<float>(work.width) * scale, static_cast<float>(work.height) * scale };
}

Size UIWindowGtk::getRestoredClientSize()
{
    return state ? state->restoredClientSize : UIWindow::getRestoredClientSize();
}

void* UIWindowGtk::getNativeHandle() const
{
    return state ? state->window : nullptr;
}

void UIWindowGtk::setForwardKeys(bool forward)
{
    // Kept on the object as well as in state, so a value set before create is copied into the new
    // state.
    forwardKeys = forward;
    if (state)
        state->forwardKeys = forward;
}

boost::filesystem::path UIWindowGtk::browseForFolder(const std::wstring& title)
{
    if (!state)
        return {};
    // GTK would start in its list of recent files, where no folder can be chosen.
    return chooseFolder(GTK_WINDOW(state->window), title, g_get_home_dir()).value_or(boost::filesystem::path());
}

boost::filesystem::path UIWindowGtk::openFileDialog(
    const std::wstring& description, const std::wstring& extension, const std::wstring& title)
{
    if (!state)
        return {};
    return chooseFileToOpen(GTK_WINDOW(state->window), description, extension, title);
}

boost::filesystem::path UIWindowGtk::saveFileDialog(const std::wstring& defaultName, const std::wstring& description,
    const std::wstring& extension, const std::wstring& title)
{
    if (!state)
        return {};
    return chooseFileToSave(GTK_WINDOW(state->window), defaultName, description, extension, title);
}

} // namespace vld
