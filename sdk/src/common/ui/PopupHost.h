#pragma once
// Shows one content component above the rest of the interface and takes it
// away again, in one of two forms:
// - overlay (no owner UI): the host covers a parent component of the
//   caller's tree, dims it with a background colour and catches the mouse;
// - window (an owner UI): the host opens a window of its own, placed
//   relative to the owner window, with the content in that window's root.
// It fades in when shown and fades out and leaves its parent when it closes.
// Closing happens once; every closing rule calls close().
//
// Main thread only.

#include "common/system/ThreadCallback.h"
#include "common/ui/ComponentEvent.h"
#include "common/ui/FadeContainer.h"
#include "common/ui/UIWindow.h"

namespace vld {

class PopupHost;

// Raised from a window-form host when it enters (modal) and leaves its UI.
struct ModalModeEvent : ComponentEvent {
    bool modal = false;
};

namespace styles {

// The host that owns the pop-up window a component lives in.
struct OwningPopupHost {
    struct Value {
        weakPtr<PopupHost> host;
        // An expired reference counts as none.
        friend bool operator==(const Value& a, const Value& b) { return a.host.lock() == b.host.lock(); }
    };
    static Value defaultValue() { return {}; }
};

} // namespace styles

class PopupHost : public FadeContainer {
public:
    enum Flag : int {
        // A left or right press on the host itself (not its content) closes it; so does
        // the focus loss of the own window.
        closeOnOutsidePress = 0x01,
        // The focus loss of the window the host sits in closes it at once; so does the
        // focus loss of the own window.
        closeOnFocusLoss = 0x02,
        noFadeIn = 0x04,
        noFadeOut = 0x08,
        // The mouse goes through: an overlay is not hit-testable (its content is); a
        // window-form host is collapsed and raises no modal events.
        passThrough = 0x10,
    };

    PopupHost(ptr<UIComponent> content, ptr<UI> owner, Point position, UIWindow::WindowType type,
        UIWindow::WindowFlags windowFlags, bool limitZoom);
    ~PopupHost() override;

    // A host without a window that fills parent, dimmed with background.
    static ptr<PopupHost> createOverlay(
        const ptr<UIComponent>& parent, const ptr<UIComponent>& content, int flags, Color background);

    void setFlags(int flags);
    int getFlags() const { return flags; }
    void close();
    // Window form: closes on a later turn of the main loop.
    void closeLater();
    virtual void onMousePressed(MouseEvent& event);

    bool isClosing() const { return closing; }
    const ptr<UIComponent>& getContent() const { return content; }
    const ptr<UIWindow>& getOwnWindow() const { return ownWindow; }
    const ptr<UI>& getOwnUI() const { return ownUI; }

private:
    void openWindow(const ptr<UI>& owner, Point position, UIWindow::WindowType type, UIWindow::WindowFlags windowFlags,
        bool limitZoom);
    void onContentRemoved(UIComponent& parent, int index, ptr<UIComponent> child);
    void onAttachedToUI(UIComponent& component, ptr<UI> ui);
    void onDetachingFromUI(UIComponent& component, ptr<UI> ui);
    void trackWindow(const ptr<UIWindow>& window);
    void raiseModalMode(bool modal);

    ptr<UIComponent> content;
    ptr<UIWindow> ownWindow;
    ptr<UI> ownUI;
    weakPtr<UIWindow> trackedWindow;
    int flags = closeOnOutsidePress;
    ThreadCallback closeCallback;
    bool hasOwnWindow;
    bool closing = false;
    ptr<int> flagToken;
    ptr<int> attachToken;
    ptr<int> trackToken;
};

} // namespace vld
