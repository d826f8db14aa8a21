/*
 * Implements the tree, geometry, visibility, focus, slot and traversal parts of a component.
 * Attaching a child sets its parent and UI, passes styles down and queues layout on both sides.
 * Detaching fires onDetaching over the subtree, then clears the parent and UI, which recursively
 * cancels frames, fires onDetached and drops focus or capture. Bounds are cached and marked dirty
 * up the parent chain. Child lists are copied before loops that emit events or recurse, so
 * handlers may add or remove children during the loop.
 */
#include "common/ui/UIComponent.h"

#include "common/ui/Traverser.h"
#include "common/ui/UI.h"

#include <algorithm>

namespace vld {

UIComponent::UIComponent() = default;

UIComponent::~UIComponent()
{
    // A component with a parent is never destroyed (the parent holds it), so
    // this subtree is detached: releasing the children only unlinks them.
    for (const ptr<UIComponent>& child : std::vector<ptr<UIComponent>>(children))
        detachChild(child);
    children.clear();
}

void UIComponent::draw(Canvas& canvas)
{
    onDraw.emit(*this, canvas);
}

void UIComponent::animate()
{
    onTick.emit(*this);
}

void UIComponent::afterLayout() { }

// Tree.

void UIComponent::addChildComponent(const ptr<UIComponent>& child)
{
    // Appended before attachChild, so onChildAdded reports index size - 1.
    children.push_back(child);
    attachChild(child);
    onChildAdded.emit(*this, static_cast<int>(children.size()) - 1, child);
}

void UIComponent::insertChild(int index, const ptr<UIComponent>& child)
{
    // Indices are clamped: -3 inserts at the front, and an index past the end appends;
    // onChildAdded gets the clamped index.
    const std::size_t at = std::min(static_cast<std::size_t>(std::max(index, 0)), children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), child);
    attachChild(child);
    onChildAdded.emit(*this, static_cast<int>(at), child);
}

// The parent link is set first so that styles and the UI reach the child through it; setUI then
// requests the child's update before both layouts are invalidated.
void UIComponent::attachChild(const ptr<UIComponent>& child)
{
    markBoundsDirty();
    child->parent = sharedFromRaw(this);
    child->inheritStylesFrom(*this);
    child->setUI(getUI());
    child->resize(child->size);
    child->invalidate(propertyKeys::layout);
    child->invalidateWindowRect(false);
    invalidate(propertyKeys::layout);
}

ptr<UIComponent> UIComponent::removeChild(const ptr<UIComponent>& child)
{
    // The child's old area is invalidated while it is still linked, so getWindowRect can still
    // walk to the window.
    if (child)
        child->invalidateWindowRect(false);
    // A child that is not found gets no events; bounds and layout are still invalidated, and the
    // argument is returned.
    const auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end()) {
        const int index = static_cast<int>(found - children.begin());
        children.erase(found);
        detachChild(child);
        onChildRemoved.emit(*this, index, child);
    }
    markBoundsDirty();
    invalidate(propertyKeys::layout);
    return child;
}

void UIComponent::removeAllChildren()
{
    invalidateWindowRect(false);
    // Moved out first, so the list is already empty when detach handlers run; unlike removeChild,
    // no onChildRemoved fires.
    const std::vector<ptr<UIComponent>> removed = std::move(children);
    children.clear();
    for (const ptr<UIComponent>& child : removed) {
        child->invalidateWindowRect(false);
        detachChild(child);
    }
    markBoundsDirty();
    invalidate(propertyKeys::layout);
}

void UIComponent::removeFromParent()
{
    if (const ptr<UIComponent> owner = parent.lock())
        owner->removeChild(sharedFromRaw(this));
}

// onDetaching fires only if the child still has a UI, and before its parent link is cleared, so
// handlers still see the tree.
void UIComponent::detachChild(const ptr<UIComponent>& child)
{
    if (const ptr<UI> owner = child->getUI())
        child->fireDetaching(owner);
    child->parent.reset();
    child->setUI(nullptr);
}

// detachFired limits onDetaching to once per attachment, and setUI resets it when the old UI is
// left. Children are walked regardless, so every descendant is reached.
void UIComponent::fireDetaching(const ptr<UI>& owner)
{
    if (!detachFired) {
        onDetaching.emit(*this, owner);
        detachFired = true;
    }
    for (const ptr<UIComponent>& child : std::vector<ptr<UIComponent>>(children))
        child->fireDetaching(owner);
}

// Only stores the weak reference: no events, no update request and no passing to children.
void UIComponent::adoptUI(const ptr<UI>& owner)
{
    ui = owner;
}

// For a different UI, the old one drops any pending frame and onDetached fires. The new one gets
// onAttached, a frame requested while the component was detached, and an update request. Only
// children whose parent is still this one are passed on, since handlers may have moved them.
void UIComponent::setUI(const ptr<UI>& newUI)
{
    const ptr<UI> oldUI = ui.lock();
    if (oldUI == newUI)
        return;
    ui = newUI;
    if (oldUI) {
        oldUI->cancelAnimationFrame(*this);
        detachFired = false;
        onDetached.emit(*this, oldUI);
    }
    if (newUI) {
        onAttached.emit(*this, newUI);
        if (frameRequested)
            newUI->requestAnimationFrame(sharedFromRaw(this));
        newUI->requestUpdate(sharedFromRaw(this));
    }
    for (const ptr<UIComponent>& child : std::vector<ptr<UIComponent>>(children))
        if (child->parent.lock().get() == this)
            child->setUI(newUI);
    // Focus and capture are cleared only after the whole subtree has switched.
    if (!oldUI)
        return;
    // A component kept alive outside the tree would otherwise keep the
    // window's keys or every one of its mouse events.
    if (oldUI->getFocus().get() == this)
        oldUI->setFocus(nullptr);
    if (oldUI->getMouseCapture().get() == this)
        oldUI->releaseMouseCapture();
}

ptr<UI> UIComponent::getUI() const
{
    return ui.lock();
}

// Walks parent links upwards; a null other always gives false, and the component itself counts
// only with orSelf.
bool UIComponent::isDescendantOf(const UIComponent* other, bool orSelf) const
{
    if (!other)
        return false;
    if (orSelf && other == this)
        return true;
    for (ptr<UIComponent> current = parent.lock(); current; current = current->parent.lock())
        if (current.get() == other)
            return true;
    return false;
}

bool UIComponent::isAncestorOf(const UIComponent* other, bool orSelf) const
{
    return other && other->isDescendantOf(this, orSelf);
}

// Geometry.

void UIComponent::setMatrix(const Matrix& newMatrix)
{
    // The area the old transform covered must be repainted too.
    invalidateWindowRect(false);
    matrix = newMatrix;
    markBoundsDirty();
    invalidateWindowRect(false);
}

// Walks upwards, composing each linked component's matrix and then its position; the root's own
// position and matrix are not applied. Without matrices only a translation collects: a 40×20
// component at (5,5) inside a child at (10,0) of the root gives (15,5,55,25).
Rect UIComponent::getWindowRect() const
{
    Matrix transform;
    bool transformed = false;
    const UIComponent* node = this;
    // Keeps the current ancestor alive while node points at it.
    ptr<UIComponent> holder;
    while (node) {
        ptr<UIComponent> nodeParent = node->parent.lock();
        if (!nodeParent)
            break;
        if (!node->matrix.isIdentity()) {
            transform = transform.then(node->matrix);
            transformed = true;
        }
        transform = transform.then(Matrix::translation(node->position.x, node->position.y));
        holder = std::move(nodeParent);
        node = holder.get();
    }
    const Rect local = Rect::fromSize(size);
    if (transformed)
        return transform.mapRect(local);
    return local.offsetBy(static_cast<float>(transform.x0), static_cast<float>(transform.y0));
}

Point UIComponent::localToWindow(Point point) const
{
    return point + getWindowRect().topLeft();
}

Point UIComponent::windowToLocal(Point point) const
{
    return point - getWindowRect().topLeft();
}

// Own size grown by the paint outset, united with each child's bounds moved by its position, then
// mapped by the matrix: size 50×20, outset 2 and a child bounds (0,0,10,30) at (45,0) give
// (-2,-2,55,30).
Rect UIComponent::getBounds()
{
    if (boundsDirty) {
        Rect result = Rect::fromSize(size).outsetBy(static_cast<float>(getPaintOutset()));
        for (const ptr<UIComponent>& child : children)
            result = result.united(child->getBounds().offsetBy(child->position.x, child->position.y));
        if (!matrix.isIdentity())
            result = matrix.mapRect(result);
        bounds = result;
        boundsDirty = false;
    }
    return bounds;
}

Rect UIComponent::getHitRect() const
{
    return hasHitRect ? hitRect : Rect::fromSize(size);
}

void UIComponent::setHitRect(const Rect& rect)
{
    hitRect = rect;
    hasHitRect = true;
}

// Every ancestor's bounds contain this one's, so the whole chain up to the root is marked.
void UIComponent::markBoundsDirty()
{
    for (UIComponent* node = this; node;) {
        node->boundsDirty = true;
        const ptr<UIComponent> next = node->parent.lock();
        node = next.get();
    }
}

// Visibility.

void UIComponent::setVisibility(Visibility newVisibility)
{
    // Forces a repaint of the area even though the component may now be hidden, invalidates the
    // parent's layout, and notifies every descendant.
    if (newVisibility == visibility)
        return;
    visibility = newVisibility;
    invalidateWindowRect(true);
    invalidateParentLayout();
    fireVisibilityChangedInSubtree();
}

void UIComponent::setVisible(bool visible, bool collapse)
{
    // collapse matters only when hiding: false gives hidden, true collapsed.
    setVisibility(visible ? Visibility::visible : (collapse ? Visibility::collapsed : Visibility::hidden));
}

// A component without a parent depends on its own visibility only.
bool UIComponent::isVisibleInTree() const
{
    if (!isVisible())
        return false;
    const ptr<UIComponent> owner = parent.lock();
    return !owner || owner->isVisibleInTree();
}

void UIComponent::fireVisibilityChangedInSubtree()
{
    onVisibilityChanged.emit(*this);
    for (const ptr<UIComponent>& child : std::vector<ptr<UIComponent>>(children))
        child->fireVisibilityChangedInSubtree();
}

void UIComponent::fireMovedInSubtree()
{
    onMoved.emit(*this);
    for (const ptr<UIComponent>& child : std::vector<ptr<UIComponent>>(children))
        child->fireMovedInSubtree();
}

// Without a UI the call does nothing.
void UIComponent::focus()
{
    if (const ptr<UI> owner = getUI())
        owner->setFocus(sharedFromRaw(this));
}

bool UIComponent::hasFocus() const
{
    const ptr<UI> owner = getUI();
    return owner && owner->getFocus().get() == this;
}

// Events.

Event<MouseEvent&>& UIComponent::mouseEventSlot(MouseEventType type, EventPhase phase)
{
    return mouseSlots[static_cast<int>(type)][static_cast<int>(phase)];
}

Event<KeyEvent&>& UIComponent::keyEventSlot(KeyEventType type, EventPhase phase)
{
    return keySlots[static_cast<int>(type)][static_cast<int>(phase)];
}

Event<FocusEvent&>& UIComponent::focusEventSlot(FocusEventType type, EventPhase phase)
{
    return focusSlots[static_cast<int>(type)][static_cast<int>(phase)];
}

// Animation frames.

void UIComponent::requestAnimationFrame()
{
    // The flag removes duplicate requests and outlives detachment: setUI requests the frame again
    // when a UI arrives.
    if (frameRequested)
        return;
    frameRequested = true;
    if (const ptr<UI> owner = getUI())
        owner->requestAnimationFrame(sharedFromRaw(this));
}

// Cleared before animate so that the tick handler can request the next frame.
void UIComponent::runAnimationFrame()
{
    frameRequested = false;
    animate();
}

// Traversal.

bool UIComponent::traverse(Traverser& traverser, bool reverse, Point offset)
{
    // A component without a parent uses the offset as it is; the others add their position.
    const Point topLeft = parent.expired() ? offset : offset + position;
    const Rect rect = Rect::fromPositionAndSize(topLeft, size);
    if (!traverser.enter(*this, rect))
        return false;
    if (traverser.before(*this, rect))
        return true;
    // Copied so that traverser callbacks may change the children.
    const std::vector<ptr<UIComponent>> walked = children;
    if (reverse) {
        for (auto child = walked.rbegin(); child != walked.rend(); ++child)
            if ((*child)->traverse(traverser, reverse, topLeft))
                return true;
    } else {
        for (const ptr<UIComponent>& child : walked)
            if (child->traverse(traverser, reverse, topLeft))
                return true;
    }
    // true from a child or from after() returns at once, skipping the remaining siblings and every
    // ancestor's after().
    return traverser.after(*this, rect);
}

} // namespace vld
