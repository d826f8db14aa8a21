// Input dispatch of the UI: hit testing, hover, capture, capturing and
// bubbling phases, keyboard focus and Tab navigation.

#include "common/ui/FocusEvent.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/Traverser.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace vld {
namespace {

// The deepest, topmost hit-testable component under a point.
class FindHovered final : public Traverser {
public:
    explicit FindHovered(Point point)
        : point(point)
    {
    }

    // enter prunes the subtree when the component is invisible, when its parent blocks hit testing
    // of children, or when the point lies outside the hit rect offset by rect's top-left.
    bool enter(UIComponent& component, const Rect& rect) override
    {
        if (!component.isVisible())
            return false;
        const ptr<UIComponent> parent = component.getParent();
        if (parent && !parent->areChildrenHitTestable())
            return false;
        return component.getHitRect().offsetBy(rect.left, rect.top).contains(point);
    }

    bool before(UIComponent&, const Rect&) override { return false; }

    // Only hit-testable components are recorded. One that merely contains the point leaves result
    // as it was.
    bool after(UIComponent& component, const Rect&) override
    {
        if (!component.isHitTestable())
            return false;
        result = sharedFromRaw(&component);
        return true;
    }

    // Null when no hit-testable component contains the point.
    ptr<UIComponent> result;

private:
    Point point;
};

// Every component that Tab may visit, in tree order.
class CollectTabItems final : public Traverser {
public:
    bool enter(UIComponent&, const Rect&) override { return true; }

    bool before(UIComponent& component, const Rect&) override
    {
        // A tab index of -1 keeps a focusable component out of Tab, and visibility is checked over
        // the whole tree.
        if (component.isFocusable() && component.getTabIndex() != -1 && component.isVisibleInTree())
            items.push_back(sharedFromRaw(&component));
        return false;
    }

    bool after(UIComponent&, const Rect&) override { return false; }

    std::vector<ptr<UIComponent>> items;
};

// One step of an event path from the target to the root, with the point in that component's own
// coordinates.
struct PathEntry {
    ptr<UIComponent> component;
    Point localPosition;
};

// Fires the capturing slots from the root end down, then, unless handled,
// the target-and-bubbling slots from the target up.
template <class E, class SlotOf> void firePhases(const std::vector<PathEntry>& path, E& event, SlotOf slotOf)
{
    // The path runs target first, so the reverse walk starts at the root. Each loop stops once a
    // slot marks the event handled, so a capture that handles it skips the whole second phase.
    for (auto entry = path.rbegin(); entry != path.rend() && !event.handled; ++entry) {
        event.currentTarget = entry->component;
        slotOf(*entry->component, EventPhase::capturing).emit(event);
    }
    for (auto entry = path.begin(); entry != path.end() && !event.handled; ++entry) {
        event.currentTarget = entry->component;
        slotOf(*entry->component, EventPhase::targetAndBubbling).emit(event);
    }
}

// Target first, root last. Positions stay default because key and focus events carry none.
std::vector<PathEntry> pathToRoot(const ptr<UIComponent>& target)
{
    std::vector<PathEntry> path;
    for (ptr<UIComponent> current = target; current; current = current->getParent())
        path.push_back({ current, {} });
    return path;
}

} // namespace

// Raises the input depth for the duration of one call from the window.
class UI::InputScope {
public:
    // beginInput and endInput pair up through the constructor and destructor, even when the call
    // returns early or throws.
    explicit InputScope(UI& ui)
        : ui(ui)
    {
        ui.beginInput();
    }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;
    ~InputScope() { ui.endInput(); }

private:
    UI& ui;
};

MouseEvent UI::makeMouseEvent(MouseEventType type, MouseButton button, Point delta) const
{
    // An active meta-mode payload rides on every mouse event built here; otherwise the empty
    // payload is used.
    return MouseEvent(type, penInput, button, pointerPosition, delta, modifiers,
        metaModePayload ? metaModePayload : MetaModePayload::empty());
}

ptr<UIComponent> UI::hitTest(Point position)
{
    FindHovered finder(position);
    root->traverse(finder, true, Point {});
    return finder.result;
}

void UI::updateHovered()
{
    ptr<UIComponent> hit = hitTest(pointerPosition);
    // While a component holds the capture, a hit outside the captured component's subtree counts
    // as no hit, so hover cannot move elsewhere.
    if (const ptr<UIComponent> captured = capture.lock())
        if (hit && !hit->isDescendantOf(captured.get(), true))
            hit.reset();
    const ptr<UIComponent> current = hovered.lock();
    if (hit != current) {
        // Resetting the token releases the cursor listener that was tied to it for the previous
        // target.
        hoverStylesToken.reset();
        if (current) {
            // leave reaches the old target before hovered changes, and enter reaches the new one
            // after it.
            MouseEvent leave = makeMouseEvent(MouseEventType::leave, MouseButton::none, {});
            dispatchMouseEvent(current, leave);
        }
        hovered = hit;
        if (hit) {
            MouseEvent enter = makeMouseEvent(MouseEventType::enter, MouseButton::none, {});
            dispatchMouseEvent(hit, enter);
            hoverStylesToken = makePtr<int>();
            // Any style change of the hovered component refreshes the cursor while this token
            // lives.
            hit->onStylesChanged.then(hoverStylesToken, [this] { updateCursor(); });
            updateCursor();
        }
        hoverChanged.emit(hit.get());
    }
    // Cleared even when hover stayed the same.
    hoverDirty = false;
}

void UI::updateCursor()
{
    const ptr<UIComponent> current = hovered.lock();
    if (!current)
        return;
    const StyleCollection& styles = current->getStyles();
    const MouseCursor cursor
        = metaModePayload ? styles.read<styles::MetaModeMouseCursor>() : styles.read<styles::MouseCursor>();
    cursorChanged.emit(cursor);
}

// Capture wins over hover. With neither, only the UI-wide slot for the event type fires, with no
// current target. Returns whether anything handled the event.
bool UI::deliverMouseEvent(MouseEvent& event)
{
    ptr<UIComponent> target = capture.lock();
    if (!target)
        target = hovered.lock();
    if (target) {
        dispatchMouseEvent(target, event);
    } else {
        event.currentTarget.reset();
        mouseSlots[static_cast<int>(event.type)].emit(event);
    }
    return event.handled;
}

void UI::mouseMove(float x, float y)
{
    InputScope scope(*this);
    const float s = getScale();
    // movement is in window pixels: the new position minus the stored logical position scaled back
    // up. With scale 2, stored (10,10) and new (26,20), it is (6,0), delivered as (3,0).
    const Point movement { x - pointerPosition.x * s, y - pointerPosition.y * s };
    const ptr<UIWindow> attached = window.lock();
    // While the pointer is locked and the window does not hold it itself, the stored position
    // stays put and the cursor is sent back after any move over 0.01 pixels.
    if (!pointerLocked || !attached || attached->keepsPointerLocked()) {
        pointerPosition = Point { x, y } / s;
    } else if (std::fabs(movement.x) > 0.01f || std::fabs(movement.y) > 0.01f) {
        attached->setCursorPosition(pointerPosition * s);
    }
    // Hover is updated first, so the move goes to the component now under the pointer.
    updateHovered();
    MouseEvent event = makeMouseEvent(MouseEventType::move, MouseButton::none, movement / s);
    deliverMouseEvent(event);
}

bool UI::buttonEvent(MouseEventType type, MouseButton button, Point delta)
{
    InputScope scope(*this);
    // Hover is refreshed before the button event so that it reaches the current target.
    updateHovered();
    MouseEvent event = makeMouseEvent(type, button, delta);
    return deliverMouseEvent(event);
}

bool UI::mouseDown(MouseButton button)
{
    return buttonEvent(MouseEventType::buttonDown, button, {});
}

bool UI::mouseUp(MouseButton button)
{
    return buttonEvent(MouseEventType::buttonUp, button, {});
}

bool UI::mouseDoubleClick(MouseButton button)
{
    return buttonEvent(MouseEventType::doubleClick, button, {});
}

bool UI::mouseWheel(Point delta)
{
    return buttonEvent(MouseEventType::wheel, MouseButton::none, delta);
}

void UI::mouseLeave()
{
    InputScope scope(*this);
    // Hover is cleared before leave is dispatched, so leave handlers already see no hovered
    // component.
    if (const ptr<UIComponent> former = hovered.lock()) {
        hoverStylesToken.reset();
        hovered.reset();
        MouseEvent leave = makeMouseEvent(MouseEventType::leave, MouseButton::none, {});
        dispatchMouseEvent(former, leave);
        hoverChanged.emit(nullptr);
    }
    // A captured pointer keeps its last position; otherwise (-1,-1) places it outside.
    if (!capture.lock())
        pointerPosition = Point { -1, -1 };
}

void UI::dispatchMouseEvent(const ptr<UIComponent>& target, MouseEvent& event)
{
    event.target = target;
    std::vector<PathEntry> path;
    // local starts in the target's coordinates, and each step up adds that component's position,
    // so every ancestor gets its own local point.
    Point local = event.position - target->getWindowRect().topLeft();
    const bool filtered = event.payload && event.payload->hasFilter();
    for (ptr<UIComponent> current = target; current; current = current->getParent()) {
        // During a filtered drag, drag-filtered components whose styles the payload rejects are
        // left out of the path, but their positions still add to their ancestors' offsets.
        if (!(filtered && current->isDragFiltered() && !event.payload->accepts(current->getStyles())))
            path.push_back({ current, local });
        local = local + current->getPosition();
    }

    for (auto entry = path.rbegin(); entry != path.rend() && !event.handled; ++entry) {
        event.currentTarget = entry->component;
        event.localPosition = entry->localPosition;
        entry->component->mouseEventSlot(event.type, EventPhase::capturing).emit(event);
    }
    const bool isButtonDown = event.type == MouseEventType::buttonDown;
    // A press handled while capturing fires no further slot and gives the focus to the root.
    bool searchFocus = isButtonDown && !event.handled;
    bool focusGiven = false;
    // Once a bubbling slot handles a press, the walk goes on without firing slots, only to find a
    // focusable, hit-testable component. Each entry is checked after its own slot fires.
    for (const PathEntry& entry : path) {
        if (event.handled && !searchFocus)
            break;
        if (!event.handled) {
            event.currentTarget = entry.component;
            event.localPosition = entry.localPosition;
            entry.component->mouseEventSlot(event.type, EventPhase::targetAndBubbling).emit(event);
        }
        if (searchFocus && entry.component->isFocusable() && entry.component->isHitTestable()) {
            setFocus(entry.component);
            focusGiven = true;
            searchFocus = false;
        }
    }
    // The UI-wide slot fires only when no component handled the event.
    if (!event.handled) {
        event.currentTarget.reset();
        mouseSlots[static_cast<int>(event.type)].emit(event);
    }
    if (isButtonDown && !focusGiven)
        setFocus(root);
}

void UI::setMouseCapture(const ptr<UIComponent>& component, bool lockPointer)
{
    InputScope scope(*this);
    // An existing capture is released first, so its holder receives captureLost.
    if (capture.lock())
        releaseMouseCapture();
    capture = component;
    // Pointer lock is refused while penInput is nonzero.
    pointerLocked = lockPointer && penInput == 0;
    captureChanged.emit(component.get(), pointerLocked);
    // A locked pointer always hides the cursor. The platform lock is set only where the window
    // holds the pointer itself; otherwise mouseMove puts the cursor back.
    if (pointerLocked)
        if (const ptr<UIWindow> attached = window.lock()) {
            attached->setCursorVisible(false);
            if (attached->keepsPointerLocked())
                attached->setPointerLocked(true);
        }
}

void UI::releaseMouseCapture()
{
    InputScope scope(*this);
    const bool wasLocked = pointerLocked;
    if (pointerLocked) {
        if (const ptr<UIWindow> attached = window.lock()) {
            attached->setCursorVisible(true);
            if (attached->keepsPointerLocked())
                attached->setPointerLocked(false);
        }
        pointerLocked = false;
    }
    if (const ptr<UIComponent> captured = capture.lock()) {
        // The capture is cleared before captureLost is dispatched, so its handlers see no capture.
        capture.reset();
        MouseEvent lost(MouseEventType::captureLost, penInput, MouseButton::none, pointerPosition, {}, modifiers,
            MetaModePayload::empty());
        dispatchMouseEvent(captured, lost);
    }
    // Emitted even when nothing was captured, with the lock state as it was.
    captureChanged.emit(nullptr, wasLocked);
}

bool UI::setModifiers(Modifiers newModifiers)
{
    // An unchanged state returns before the input scope opens and sends no event.
    if (newModifiers == modifiers)
        return false;
    InputScope scope(*this);
    modifiers = newModifiers;
    modifiersChanged.emit(modifiers);
    KeyEvent event = KeyEvent::modifiersChanged(modifiers);
    return deliverKeyEvent(event, nullptr);
}

bool UI::deliverKeyEvent(KeyEvent& event, bool* wentToFocus)
{
    // Key events go to the capturing component, or else to the focused one. With neither, the path
    // is empty and only the UI-wide key slot fires.
    ptr<UIComponent> target = capture.lock();
    if (wentToFocus)
        *wentToFocus = !target;
    if (!target)
        target = focus.lock();
    dispatchKeyEvent(target, event);
    return event.handled;
}

bool UI::keyDown(KeyCode code)
{
    InputScope scope(*this);
    KeyEvent event = KeyEvent::keyDown(modifiers, code);
    bool wentToFocus = false;
    if (deliverKeyEvent(event, &wentToFocus))
        return true;
    // Tab moves focus only when the event was unhandled and went to focus rather than to a
    // capture. Shift reverses the direction, and the result is true when a component was chosen.
    if (wentToFocus && code == KeyCode::tab)
        return moveFocusByTab(!event.modifiers.contains(Modifiers::shift)) != nullptr;
    return false;
}

bool UI::keyUp(KeyCode code)
{
    InputScope scope(*this);
    KeyEvent event = KeyEvent::keyUp(modifiers, code);
    return deliverKeyEvent(event, nullptr);
}

bool UI::charTyped(char32_t character)
{
    InputScope scope(*this);
    KeyEvent event = KeyEvent::typedCharacter(modifiers, character);
    return deliverKeyEvent(event, nullptr);
}

void UI::dispatchKeyEvent(const ptr<UIComponent>& target, KeyEvent& event)
{
    event.target = target;
    firePhases(pathToRoot(target), event, [&event](UIComponent& component, EventPhase phase) -> Event<KeyEvent&>& {
        return component.keyEventSlot(event.type, phase);
    });
    if (!event.handled) {
        event.currentTarget.reset();
        keySlots[static_cast<int>(event.type)].emit(event);
    }
}

void UI::dispatchFocusEvent(const ptr<UIComponent>& target, FocusEvent& event)
{
    event.target = target;
    firePhases(pathToRoot(target), event, [&event](UIComponent& component, EventPhase phase) -> Event<FocusEvent&>& {
        return component.focusEventSlot(event.type, phase);
    });
}

void UI::setFocus(const ptr<UIComponent>& component)
{
    const ptr<UIComponent> current = focus.lock();
    if (current == component)
        return;
    if (current) {
        FocusEvent lost(FocusEventType::lost);
        dispatchFocusEvent(current, lost);
    }
    focus = component;
    if (component) {
        FocusEvent gained(FocusEventType::gained);
        dispatchFocusEvent(component, gained);
    }
    focusChanged.emit(component.get());
}

ptr<UIComponent> UI::moveFocusByTab(bool forward)
{
    const ptr<UIComponent> current = focus.lock();
    if (!current)
        return nullptr;
    // d is the index to move from. When current has -1, it borrows the index of its nearest
    // tab-visitable ancestor below the group, which becomes the reference.
    int d = current->getTabIndex();
    ptr<UIComponent> reference = current;
    ptr<UIComponent> group;
    for (ptr<UIComponent> node = current; node; node = node->getParent()) {
        if (node->isTabGroup()) {
            group = node;
            break;
        }
        if (d == -1 && node->isFocusable() && node->getTabIndex() != -1) {
            reference = node;
            d = node->getTabIndex();
        }
    }
    // Without an enclosing tab group, Tab does nothing. The current component may itself be the
    // group.
    if (!group)
        return nullptr;

    CollectTabItems collector;
    group->traverse(collector, false, Point {});
    std::vector<ptr<UIComponent>> items = std::move(collector.items);
    if (items.empty())
        return nullptr;
    // stable_sort keeps tree order among equal indices. Backward, the list is reversed first, so
    // equal indices come in reverse tree order.
    if (forward) {
        std::stable_sort(items.begin(), items.end(),
            [](const ptr<UIComponent>& a, const ptr<UIComponent>& b) { return a->getTabIndex() < b->getTabIndex(); });
    } else {
        std::reverse(items.begin(), items.end());
        std::stable_sort(items.begin(), items.end(),
            [](const ptr<UIComponent>& a, const ptr<UIComponent>& b) { return a->getTabIndex() > b->getTabIndex(); });
    }
    ptr<UIComponent> chosen;
    // The first item past d wins, or the item right after the reference among equal indices.
    // Forward with indices [0,1,1,2], a reference at the first 1 and d 1, the second 1 is chosen.
    for (std::size_t i = 0; i < items.size() && !chosen; ++i) {
        const int index = items[i]->getTabIndex();
        const bool beyond = forward ? index > d : index < d;
        const bool followsReference = index == d && i > 0 && items[i - 1] == reference;
        if (beyond || followsReference)
            chosen = items[i];
    }
    // When nothing lies beyond, focus wraps to the first item in sorted order.
    if (!chosen)
        chosen = items.front();
    setFocus(chosen);
    return chosen;
}

void UI::beginMetaMode(const ptr<MetaModePayload>& payload)
{
    // A running meta mode is ended first, and emits its own dragEnded.
    if (metaModePayload)
        endMetaMode();
    metaModePayload = payload;
    dragStarted.emit(metaModePayload);
    const ptr<UIComponent> current = hovered.lock();
    const ptr<UIComponent> captured = capture.lock();
    // The hovered component gets leave only when it holds the capture or nothing does. The event
    // carries the empty payload, and the cursor switches to the meta-mode style.
    if (current && (!captured || captured == current)) {
        MouseEvent leave(MouseEventType::leave, penInput, MouseButton::none, pointerPosition, {}, modifiers,
            MetaModePayload::empty());
        dispatchMouseEvent(current, leave);
        updateCursor();
    }
}

void UI::endMetaMode()
{
    if (!metaModePayload)
        return;
    const ptr<UIComponent> current = hovered.lock();
    const ptr<UIComponent> captured = capture.lock();
    if (current && (!captured || captured == current)) {
        // enter is dispatched while the payload is still set, but the event itself carries the
        // empty payload.
        MouseEvent enter(MouseEventType::enter, penInput, MouseButton::none, pointerPosition, {}, modifiers,
            MetaModePayload::empty());
        dispatchMouseEvent(current, enter);
    }
    // The payload is taken out before dragEnded, so listeners see meta mode already ended.
    const ptr<MetaModePayload> former = std::move(metaModePayload);
    metaModePayload.reset();
    // The normal cursor returns with the payload gone.
    updateCursor();
    dragEnded.emit(former);
}

} // namespace vld
