/*
 * Implements both forms of the pop-up host. The constructor either opens a separate window with
 * its own UI and puts the content in that UI's root, or adds the content as its own child. Both
 * routes watch for the content's removal. Closing rules are connected with token pointers that
 * setFlags, attach, detach and trackWindow replace or reset. close() runs once: it destroys the
 * own window, takes the content out and fades the host out of its parent.
 */
#include "common/ui/PopupHost.h"

#include "common/system/Log.h"
#include "common/ui/ThemeColors.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <algorithm>

namespace vld {
namespace {

// With limitZoom, an owner zoom of 2.0 gives the pop-up 1.5, while 1.25 stays 1.25.
constexpr float maxLimitedZoom = 1.5f;

} // namespace

PopupHost::PopupHost(ptr<UIComponent> shown, ptr<UI> owner, Point position, UIWindow::WindowType type,
    UIWindow::WindowFlags windowFlags, bool limitZoom)
    : content(std::move(shown))
    , hasOwnWindow(owner != nullptr)
{
    setKeepChildrenInside(true);
    if (hasOwnWindow)
        openWindow(owner, position, type, windowFlags, limitZoom);
    else if (content) {
        onChildRemoved.then(this, &PopupHost::onContentRemoved);
        addChild(content);
    }
    mouseEventSlot(MouseEventType::buttonDown, EventPhase::targetAndBubbling).then(this, &PopupHost::onMousePressed);
    onAttached.then(this, &PopupHost::onAttachedToUI);
    onDetaching.then(this, &PopupHost::onDetachingFromUI);
    setDragFiltered(false);
    // openWindow leaves ownWindow empty when the owner has no window or none can be made; the host
    // then closes at once.
    if (hasOwnWindow && !ownWindow)
        close();
}

PopupHost::~PopupHost()
{
    flagToken.reset();
    if (ownWindow)
        ownWindow->destroy();
}

void PopupHost::openWindow(const ptr<UI>& owner, Point position, UIWindow::WindowType type,
    UIWindow::WindowFlags windowFlags, bool limitZoom)
{
    const ptr<UIWindow> ownerWindow = owner->getWindow();
    ownWindow = ownerWindow ? ownerWindow->makeWindow() : nullptr;
    if (!ownWindow) {
        logWarningLine(L"A pop-up window cannot be made here; the pop-up closes");
        return;
    }
    ownUI = makePtr<UI>();
    const ptr<UIRoot>& root = ownUI->getRoot();
    root->clearFixedSize();
    root->onChildRemoved.then(this, &PopupHost::onContentRemoved);
    if (content)
        root->addChild(content);
    root->setStyles(themeStyles());
    // Lets components inside the pop-up window find this host; the reference is weak, so it does
    // not keep the host alive.
    root->setStyle<styles::OwningPopupHost>(styles::OwningPopupHost::Value { sharedFromRaw(this) });
    const float zoom = owner->getZoom();
    ownUI->setZoom(limitZoom ? std::min(zoom, maxLimitedZoom) : zoom);
    if (type != UIWindow::WindowType::child)
        ownWindow->setForwardKeys(true);
    // The window is always created hidden, so that it can be positioned after update has laid out
    // its content; it is shown only if the caller did not ask for startHidden.
    ownWindow->create(type, windowFlags | UIWindow::startHidden, ownerWindow->getNativeHandle(), ownUI);
    ownWindow->setDestroyOnClose(0);
    // Both a close request and the destruction of the window go through close(), so the host shuts
    // down the same way whichever side starts it.
    ownWindow->closeRequested.then(this, &PopupHost::close);
    ownWindow->destroyed.then(this, &PopupHost::close);
    ownUI->update();
    ownWindow->setScreenPosition(ownerWindow->clientToScreen(position));
    ownWindow->keepInsideMonitor(Point {});
    if ((windowFlags & UIWindow::startHidden) == 0) {
        ownWindow->show();
        ownWindow->bringToFront();
    }
    // closeLater in window form requests this callback, and close then runs on a later turn of the
    // main loop.
    closeCallback.event().then(this, &PopupHost::close);
}

ptr<PopupHost> PopupHost::createOverlay(
    const ptr<UIComponent>& parent, const ptr<UIComponent>& content, int flags, Color background)
{
    const auto host = makePtr<PopupHost>(content, nullptr, Point {}, UIWindow::WindowType::layeredPopup, 0, false);
    host->setMargin(0);
    host->setFlags(flags);
    host->setBackgroundColor(background);
    parent->addChild(host);
    return host;
}

void PopupHost::setFlags(int newFlags)
{
    flags = newFlags;
    // Without passThrough the host is visible and catches the mouse. With it, a window-form host
    // is collapsed, while an overlay stays visible but not hit-testable, so its content still gets
    // the mouse.
    if ((flags & passThrough) == 0) {
        setHitTestable(true);
        setVisibility(Visibility::visible);
    } else if (hasOwnWindow) {
        setVisibility(Visibility::collapsed);
    } else {
        setVisibility(Visibility::visible);
        setHitTestable(false);
    }
    // A fresh token each call, so the rules for the old flags are not reused.
    flagToken = makePtr<int>();
    if (const ptr<UI> ui = getUI(); ui && (flags & closeOnFocusLoss))
        ui->windowFocusOut.then(flagToken, this, &PopupHost::close);
    // For the own window, focus loss closes later under either flag, matching the flag
    // descriptions.
    if (ownUI && (flags & (closeOnOutsidePress | closeOnFocusLoss)))
        ownUI->windowFocusOut.then(flagToken, this, &PopupHost::closeLater);
}

void PopupHost::onAttachedToUI(UIComponent&, ptr<UI> ui)
{
    // Connected again here because setFlags called before attachment had no UI to connect to.
    if (flags & closeOnFocusLoss) {
        if (!flagToken)
            flagToken = makePtr<int>();
        ui->windowFocusOut.then(flagToken, this, &PopupHost::close);
    }
    // noFadeIn jumps straight to full opacity instead of animating.
    if (flags & noFadeIn) {
        fadeTo(1, true);
        finishFade();
    }
    attachToken = makePtr<int>();
    ui->windowChanged.connect(attachToken, [this](UI&, ptr<UIWindow> window) { trackWindow(window); });
    if (const ptr<UIWindow> window = ui->getWindow())
        trackWindow(window);
    if (hasOwnWindow && (flags & passThrough) == 0)
        raiseModalMode(true);
}

void PopupHost::onDetachingFromUI(UIComponent&, ptr<UI>)
{
    flagToken.reset();
    attachToken.reset();
    if (hasOwnWindow && (flags & passThrough) == 0)
        raiseModalMode(false);
}

void PopupHost::trackWindow(const ptr<UIWindow>& window)
{
    // A new token per tracked window; losing the window entirely closes the pop-up.
    trackToken = makePtr<int>();
    trackedWindow = window;
    if (!window) {
        close();
        return;
    }
    window->destroyed.then(trackToken, this, &PopupHost::close);
}

void PopupHost::raiseModalMode(bool modal)
{
    if (!getUI())
        return;
    ModalModeEvent event;
    event.modal = modal;
    UIComponent::raiseEvent(*this, event);
}

void PopupHost::onContentRemoved(UIComponent&, int, ptr<UIComponent> child)
{
    // Removal done by close itself is ignored; removal by anyone else closes the host.
    if (child == content && !closing)
        closeLater();
}

void PopupHost::closeLater()
{
    if (closing)
        return;
    if (hasOwnWindow)
        closeCallback.requestCallback();
    else
        close();
}

void PopupHost::onMousePressed(MouseEvent& event)
{
    // The press bubbles up from the content, so a target equal to this means the press landed on
    // the host's own area: on an overlay, the dimmed part around the content.
    if ((event.button == MouseButton::left || event.button == MouseButton::right) && event.target.get() == this
        && (flags & closeOnOutsidePress)) {
        close();
        event.setHandled();
    }
}

void PopupHost::close()
{
    if (closing)
        return;
    closing = true;
    // A closing rule may run while only the parent holds the host.
    const ptr<UIComponent> keepAlive = sharedFromRaw(this);
    if (const ptr<UIWindow> window = std::exchange(ownWindow, nullptr))
        window->destroy();
    if (content && content->getUI())
        content->removeFromParent();
    setHitTestable(false);
    setChildrenHitTestable(false);
    fadeOutAndRemove();
    // noFadeOut cuts the fade short, so the host leaves at once.
    if (flags & noFadeOut)
        finishFade();
}

} // namespace vld
