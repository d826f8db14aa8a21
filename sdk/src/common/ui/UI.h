#pragma once
// The per-window controller: owns the root component, turns invalidations
// into update passes, collects the dirty region, renders the tree, runs
// animation frames and dispatches input (hover, capture, focus, Tab).
//
// Main thread only. Components are held weakly: one that goes away simply
// stops being updated, hovered, captured or focused.

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/ui/KeyEvent.h"
#include "common/ui/MetaModePayload.h"
#include "common/ui/Modifiers.h"
#include "common/ui/MouseCursor.h"
#include "common/ui/MouseEvent.h"
#include "common/ui/WeakComponentSet.h"
#include "common/ui/graphics/Point.h"
#include "common/ui/graphics/Rect.h"
#include "common/ui/graphics/Region.h"
#include "common/ui/graphics/Size.h"

namespace vld {

class Canvas;
class OSDragDropMetaModePayload;
class UIComponent;
class UIRoot;
class UIWindow;
struct FocusEvent;

class UI : public SharedFromRaw {
public:
    struct PixelSize {
        int width;
        int height;
        friend bool operator==(const PixelSize&, const PixelSize&) = default;
    };

    UI();
    UI(const UI&) = delete;
    UI& operator=(const UI&) = delete;
    ~UI();

    Event<ptr<MetaModePayload>> dragStarted;
    Event<ptr<MetaModePayload>> dragEnded;
    Event<const Size&> sizeChanged;
    Event<const Region&> dirtyRegionChanged;
    // The new capture (null on release) and the pointer-lock state.
    Event<UIComponent*, bool> captureChanged;
    Event<UIComponent*> hoverChanged;
    Event<MouseCursor> cursorChanged;
    Event<UI&> windowFocusIn;
    Event<UI&> windowFocusOut;
    Event<UI&> frameDone;
    Event<UI&> zoomChanged;
    Event<UI&> dpiScaleChanged;
    Event<UI&> scaleChanged;
    Event<UIComponent*> focusChanged;
    Event<Modifiers&> modifiersChanged;
    Event<UI&, ptr<UIWindow>> windowChanged;
    Event<UI&> inputBegan;
    Event<UI&> inputEnded;
    Event<> updateRequested;
    Event<> animationRequested;

    const ptr<UIRoot>& getRoot() const { return root; }

    // Update pass and painting.
    // Adds a rectangle in logical window units to the dirty region, rounded out to whole pixels.
    void invalidateRect(const Rect& rect);
    void requestUpdate(const weakPtr<UIComponent>& component);
    void update();
    void markHoverDirty() { hoverDirty = true; }
    // Draws the tree inside the region (window pixels).
    void render(Canvas& canvas, const Region& region);
    const Region& getDirtyRegion() const { return dirtyRegion; }

    // Animation frames.
    void requestAnimationFrame(const weakPtr<UIComponent>& component);
    void cancelAnimationFrame(const UIComponent& component);
    void runAnimationFrame(float elapsedSeconds);

    // Scale: window pixels = logical units × zoom × DPI scale.
    void setZoom(float zoom);
    void setScale(float dpiScale);
    float getZoom() const { return zoom; }
    float getDpiScale() const { return dpiScale; }
    float getScale() const { return zoom * dpiScale; }
    PixelSize getPixelSize();

    void setWindow(const ptr<UIWindow>& window);
    ptr<UIWindow> getWindow() const { return window.lock(); }
    void windowFocusGained();
    void windowFocusLost();
    bool isWindowFocused() const { return windowFocused; }
    void beginInput();
    void endInput();

    // Input from the window.
    void setPenInput(int pen) { penInput = pen; }
    // In window pixels.
    void mouseMove(float x, float y);
    bool mouseDown(MouseButton button);
    bool mouseUp(MouseButton button);
    bool mouseDoubleClick(MouseButton button);
    // In notches: vertical wheel in y, horizontal in x.
    bool mouseWheel(Point delta);
    void mouseLeave();
    bool setModifiers(Modifiers newModifiers);
    Modifiers getModifiers() const { return modifiers; }
    bool keyDown(KeyCode code);
    bool keyUp(KeyCode code);
    bool charTyped(char32_t character);

    // Focus, capture and drags.
    void setFocus(const ptr<UIComponent>& component);
    ptr<UIComponent> getFocus() const { return focus.lock(); }
    void setMouseCapture(const ptr<UIComponent>& component, bool lockPointer);
    void releaseMouseCapture();
    ptr<UIComponent> getMouseCapture() const { return capture.lock(); }
    bool isPointerLocked() const { return pointerLocked; }
    ptr<UIComponent> getHovered() const { return hovered.lock(); }
    // In logical units; (-1, -1) when the pointer is not over the window.
    Point getPointerPosition() const { return pointerPosition; }
    void beginMetaMode(const ptr<MetaModePayload>& payload);
    void endMetaMode();
    // Makes a drag that comes from outside the window current.
    void beginOSDragDrop(const ptr<OSDragDropMetaModePayload>& payload);
    const ptr<MetaModePayload>& getMetaModePayload() const { return metaModePayload; }

    // Dispatch through the tree.
    void dispatchMouseEvent(const ptr<UIComponent>& target, MouseEvent& event);
    void dispatchKeyEvent(const ptr<UIComponent>& target, KeyEvent& event);
    void dispatchFocusEvent(const ptr<UIComponent>& target, FocusEvent& event);
    ptr<UIComponent> moveFocusByTab(bool forward);
    // Events that no component handled.
    Event<MouseEvent&>& mouseEventSlot(MouseEventType type) { return mouseSlots[static_cast<int>(type)]; }
    Event<KeyEvent&>& keyEventSlot(KeyEventType type) { return keySlots[static_cast<int>(type)]; }

private:
    class InputScope;

    void checkRootSize();
    void updateHovered();
    void updateCursor();
    ptr<UIComponent> hitTest(Point position);
    MouseEvent makeMouseEvent(MouseEventType type, MouseButton button, Point delta) const;
    bool deliverMouseEvent(MouseEvent& event);
    bool deliverKeyEvent(KeyEvent& event, bool* wentToFocus);
    bool buttonEvent(MouseEventType type, MouseButton button, Point delta);

    Size rootPixelSize { -1, -1 };
    PixelSize rootPixelSizeRounded { -1, -1 };
    weakPtr<UIWindow> window;
    Region dirtyRegion;
    int penInput = 0;
    Point pointerPosition { -1, -1 };
    Modifiers modifiers;
    ptr<UIRoot> root;
    weakPtr<UIComponent> hovered;
    weakPtr<UIComponent> capture;
    weakPtr<UIComponent> focus;
    ptr<MetaModePayload> metaModePayload;
    Event<MouseEvent&> mouseSlots[mouseEventTypeCount];
    Event<KeyEvent&> keySlots[keyEventTypeCount];
    int inputDepth = 0;
    float zoom = 1.0f;
    float dpiScale = 1.0f;
    WeakComponentSet invalidated;
    WeakComponentSet afterLayoutPending;
    WeakComponentSet animating;
    bool hoverDirty = false;
    bool pointerLocked = false;
    bool windowFocused = false;
    bool updating = false;
    // Ties the listener on the hovered component's style changes to the current hover.
    ptr<int> hoverStylesToken;
};

} // namespace vld
