#pragma once
// A window without a display: it renders its UI into an image back buffer and
// takes synthetic input through its UI. Tests, benchmarks and tools use it.

#include "common/system/Ptr.h"
#include "common/ui/MouseCursor.h"
#include "common/ui/UIWindow.h"
#include "common/ui/graphics/Image.h"
#include "common/ui/graphics/Region.h"
#include "common/ui/graphics/Size.h"

namespace vld {

class OffscreenWindow : public UIWindow {
public:
    // Attaches itself to the UI and sizes the root to the client size (logical units).
    static ptr<OffscreenWindow> create(const ptr<UI>& ui, Size clientSize);
    ~OffscreenWindow() override;

    ptr<UI> getUI() const override { return ui; }
    void setCursorVisible(bool visible) override { cursorVisible = visible; }
    void setCursorPosition(Point position) override { cursorPosition = position; }
    bool keepsPointerLocked() const override { return false; }
    void setPointerLocked(bool) override { }
    void frame(float elapsedSeconds) override;

    // Runs the UI's update pass and presents what it made dirty: call after input.
    void pump();
    // Renders the dirty area collected since the last present into the back buffer.
    void present();
    // Resizes the client area like a resizable window: the root takes the size.
    void setClientSize(Size clientSize);

    const Image& getBackBuffer() const { return backBuffer; }
    // The area the last present repainted, in window pixels.
    const Region& getPresentedRegion() const { return presented; }
    bool isCursorVisible() const { return cursorVisible; }
    Point getCursorPosition() const { return cursorPosition; }
    MouseCursor getCursor() const { return cursor; }

private:
    explicit OffscreenWindow(ptr<UI> ui);
    void attach(Size clientSize);
    void fitBackBuffer();

    ptr<UI> ui;
    Image backBuffer;
    Region pending;
    Region presented;
    bool cursorVisible = true;
    Point cursorPosition;
    MouseCursor cursor = MouseCursor::arrow;
};

} // namespace vld
