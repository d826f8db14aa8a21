#pragma once
// The toolkit's window on GTK 3 (X11): one GtkWindow whose GtkDrawingArea
// shows the UI's back buffer and feeds GDK events to the UI. The window holds
// its native state only while created; every GTK call of the window lives in
// this class's source and its helpers beside it.
//
// Key events of the window are seen before any focused widget (and before
// GTK's own key bindings), as the UI's keyboard hook; typed text comes from
// the input method's commits only, so dead keys never arrive as characters.
// Window pixels are device pixels: the back buffer is drawn 1:1 on the screen
// whatever GTK's scale factor.
//
// Main thread only.

#include "common/system/Ptr.h"
#include "common/ui/KeyCode.h"
#include "common/ui/MouseCursor.h"
#include "common/ui/UIWindow.h"
#include "common/ui/graphics/Region.h"

#include <memory>
#include <string>

typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventCrossing GdkEventCrossing;
typedef struct _GdkEventFocus GdkEventFocus;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventMotion GdkEventMotion;
typedef struct _GdkEventScroll GdkEventScroll;
typedef struct _GdkEventGrabBroken GdkEventGrabBroken;
typedef struct _GdkEventAny GdkEventAny;
typedef struct _GdkEventConfigure GdkEventConfigure;
typedef struct _GdkDragContext GdkDragContext;
typedef struct _GtkSelectionData GtkSelectionData;
typedef struct _cairo cairo_t;

namespace vld {

class UIWindowGtk : public UIWindow {
public:
    UIWindowGtk();
    ~UIWindowGtk() override;

    bool setTitle(const std::wstring& title) override;
    bool setIcon(const std::wstring& name) override;
    bool setMenu(const ptr<OsMenu>& menu) override;
    bool bringToFront() override;
    bool centerOnMonitor() override;
    bool centerOverWindow(void* other) override;
    bool close() override;
    bool minimize() override;
    bool restore() override;
    bool maximize() override;
    bool isMinimized() override;
    bool keepInsideMonitor(std::optional<Point> clientPoint) override;

    ptr<UIWindow> makeWindow() const override;
    void create(WindowType type, WindowFlags flags, void* parent, ptr<UI> ui) override;
    void destroy() override;
    bool isCreated() const override { return state != nullptr; }
    int runModal() override;
    void show() override;
    void hide() override;

    Point clientToScreen(Point clientPoint) override;
    Point getScreenPosition() override;
    void setScreenPosition(Point screenPosition) override;
    Size getMonitorSize() override;
    Size getWorkAreaSize() override;
    Size getRestoredClientSize() override;
    // The GtkWindow.
    void* getNativeHandle() const override;
    float getScale() const override;
    void setPerMonitorDpi(bool perMonitor) override { perMonitorDpi = perMonitor; }
    void setForwardKeys(bool forward) override;

    boost::filesystem::path browseForFolder(const std::wstring& title) override;
    boost::filesystem::path openFileDialog(
        const std::wstring& description, const std::wstring& extension, const std::wstring& title) override;
    boost::filesystem::path saveFileDialog(const std::wstring& defaultName, const std::wstring& description,
        const std::wstring& extension, const std::wstring& title) override;
    Result<> doFileDrag(const ptr<ThreadCallback>& dropCallback, const std::vector<boost::filesystem::path>& files,
        const Image& image) override;
    Result<> doFileDrag(const ptr<ThreadCallback>& dropCallback,
        const std::vector<ptr<socialapi::StreamPreset>>& presets, const Image& image) override;
    Result<> doFileDrag(const ptr<ThreadCallback>& dropCallback, const std::vector<boost::filesystem::path>& files,
        bool internal) override;

    ptr<UI> getUI() const override;
    void setCursorVisible(bool visible) override;
    void setCursorPosition(Point position) override;
    bool keepsPointerLocked() const override { return false; }
    void setPointerLocked(bool) override { }
    void frame(float elapsedSeconds) override;

    // Adds window pixels to the area the next present renders.
    void invalidate(const Region& region);
    // Renders what is dirty into the back buffer and asks GTK to copy it.
    void present();
    // Reads the modifier state the window last saw, tells the listeners and the UI.
    void refreshModifiers();
    // Runs the first enabled menu item with the hotkey.
    bool handleMenuHotkey(Modifiers modifiers, KeyCode code);

    // The area the last present rendered, in window pixels (for tests and diagnostics).
    const Region& getLastRenderedRegion() const { return lastRendered; }

private:
    struct State;

    // GTK's entry points into the toolkit, one per signal.
    bool onDraw(cairo_t* cr);
    bool onButtonPress(GdkEventButton* event);
    bool onButtonRelease(GdkEventButton* event);
    bool onMotionNotify(GdkEventMotion* event);
    bool onScroll(GdkEventScroll* event);
    bool onLeaveNotify(GdkEventCrossing* event);
    bool onFocusIn(GdkEventFocus* event);
    bool onFocusOut(GdkEventFocus* event);
    bool onKeyPress(GdkEventKey* event);
    bool onKeyRelease(GdkEventKey* event);
    bool onDeleteEvent(GdkEventAny* event);
    bool onGrabBroken(GdkEventGrabBroken* event);
    void onSizeAllocate(int width, int height);
    void onScaleChanged();
    void onImCommit(const char* text);
    void onOwnerVisibilityChanged();
    bool onTimer();
    void onConfigure(GdkEventConfigure* event);

    // The drop side: a drag over the window becomes the UI's drag payload.
    void registerDropTarget();
    bool onDragMotion(GdkDragContext* context, int x, int y, unsigned time);
    void onDragLeave(GdkDragContext* context);
    bool onDragDrop(GdkDragContext* context, int x, int y, unsigned time);
    void onDragDataReceived(GdkDragContext* context, GtkSelectionData* data, unsigned time);
    // At the position where the last motion or the drop placed the drag.
    void moveDropPointer(GdkDragContext* context);
    void finishDrop(GdkDragContext* context, unsigned time);
    void leaveDrop();
    void resetDrop();
    // 0 when the window offers no drop.
    int dropEffect() const;

    // The drag side: offers the URI list that uriList makes (nothing when
    // the data cannot be made) and runs a loop until GTK's drag ends.
    struct DragOffer;
    Result<> runDrag(DragOffer& offer);

    static void connectSignals(UIWindowGtk* window);

    void refreshInput();
    void fitToUI();
    void applySizeLimits();
    void setCursor(MouseCursor cursor);
    void rebuildMenuBar();
    bool isAlive() const;
    int deviceScale() const;

    bool forwardKeys = false;
    bool perMonitorDpi = true;
    std::unique_ptr<State> state;
    ptr<OsMenu> menu;
    Region lastRendered;
};

} // namespace vld
