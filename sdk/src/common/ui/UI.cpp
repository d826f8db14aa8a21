/*
 * Drives one window's cycle. requestUpdate and requestAnimationFrame record components weakly and
 * signal the host only when their set goes from empty to non-empty. update() drains the
 * invalidated set in rounds, runs afterLayout on the touched components, refreshes root size and
 * hover, and hands the collected dirty region to listeners. render() turns the pixel region back
 * into logical units and walks the tree with the Render traverser, which keeps one stack entry per
 * entered component. Changing zoom or DPI scale rescales the stored pointer position so it stays
 * on the same window pixel.
 */
#include "common/ui/UI.h"

#include "common/ui/Traverser.h"
#include "common/ui/UIRoot.h"
#include "common/ui/UIWindow.h"
#include "common/ui/graphics/Canvas.h"

#include <cmath>

namespace vld {
namespace {

// Cuts off invalidations that keep producing new ones; the rest waits for the next pass.
constexpr int maxUpdateIterations = 149;

// Draws every visible component whose drawing bounds touch the repaint area.
class Render final : public Traverser {
public:
    Render(Canvas& canvas, const Region& logicalRegion, float scale)
        : canvas(canvas)
        , logicalRegion(logicalRegion)
        , scale(scale)
    {
    }

    // Hidden or collapsed components prune their whole subtree. getBounds is in the component's
    // own coordinates, so it is shifted by the traversal origin: bounds (-2,-2,52,22) at origin
    // (10,5) test (8,3,62,27) against the region.
    bool enter(UIComponent& component, const Rect& rect) override
    {
        if (!component.isVisible())
            return false;
        return logicalRegion.intersects(component.getBounds().offsetBy(rect.left, rect.top).roundedOut());
    }

    // Pushes a State so that after() pops exactly the saves made here: the base save, one for a
    // layer and one for the children clip.
    bool before(UIComponent& component, const Rect&) override
    {
        canvas.save();
        // The root draws at the origin; every other component is translated by its position
        // relative to the parent, whose translation the canvas already holds.
        if (component.getParent())
            canvas.translate(component.getPosition().x, component.getPosition().y);
        const Matrix& matrix = component.getMatrix();
        if (!matrix.isIdentity())
            canvas.concat(matrix);
        // The component's own paint is clipped to its size grown by the paint outset, so shadows
        // stay visible, while children get the tighter clip below.
        const auto o = static_cast<float>(component.getPaintOutset());
        const Size size = component.getSize();
        State state;
        if (component.usesLayerPaint()) {
            // Bounds are mapped through the matrix, which the canvas already applies.
            constexpr float unbounded = 1e6f;
            const Rect layerBounds
                = matrix.isIdentity() ? component.getBounds() : Rect { -unbounded, -unbounded, unbounded, unbounded };
            canvas.saveLayer(layerBounds, component.getLayerPaint());
            state.layer = true;
        }
        canvas.save();
        canvas.clipRect(Rect { -o, -o, size.width + o, size.height + o }, true);
        component.paintCached(canvas, scale);
        canvas.restore();
        // fitContent components let children draw past their size, so only the other mode clips
        // children to the rectangle.
        if (component.getContentSizeMode() != ContentSizeMode::fitContent) {
            canvas.save();
            canvas.clipRect(Rect::fromSize(size), true);
            state.clip = true;
        }
        states.push_back(state);
        return false;
    }

    // Restores in reverse order of before(): the children clip, then the layer, then the base
    // save.
    bool after(UIComponent&, const Rect&) override
    {
        const State state = states.back();
        states.pop_back();
        if (state.clip)
            canvas.restore();
        if (state.layer)
            canvas.restore();
        canvas.restore();
        return false;
    }

private:
    struct State {
        bool layer = false;
        bool clip = false;
    };

    Canvas& canvas;
    const Region& logicalRegion;
    float scale;
    std::vector<State> states;
};

} // namespace

// The root starts at a fixed 100 by 100 logical units until it is resized.
UI::UI()
{
    root = makePtr<UIRoot>(sharedFromRaw(this));
    root->setFixedSize(100, 100);
    root->setDragFiltered(false);
    // Tab navigation needs a group above the focus: without one at the root,
    // Tab would go nowhere in any tree that sets no group of its own.
    root->setTabGroup(true);
}

UI::~UI() = default;

// Rounds outwards in pixels: at scale 2 the rect (1.3,0.6,10.2,5.25) becomes (2.6,1.2,20.4,10.5),
// then pixels (2,1,21,11).
void UI::invalidateRect(const Rect& rect)
{
    const Rect scaled = rect.scaledBy(getScale());
    // Left and top towards zero, right and bottom up.
    const IntRect pixels { static_cast<int>(std::trunc(scaled.left)), static_cast<int>(std::trunc(scaled.top)),
        static_cast<int>(std::ceil(scaled.right)), static_cast<int>(std::ceil(scaled.bottom)) };
    dirtyRegion.unite(pixels);
}

// A dead weak pointer is ignored. updateRequested fires only for the first request since the last
// pass, so the host schedules one update per batch.
void UI::requestUpdate(const weakPtr<UIComponent>& component)
{
    const ptr<UIComponent> locked = component.lock();
    if (!locked)
        return;
    if (invalidated.isEmpty())
        updateRequested.emit();
    invalidated.insert(component, locked.get());
    afterLayoutPending.insert(component, locked.get());
}

void UI::update()
{
    // A call made from inside the pass, such as from a listener, returns at once; the guard clears
    // the flag on every exit.
    if (updating)
        return;
    updating = true;
    struct UpdatingGuard {
        bool& flag;
        ~UpdatingGuard() { flag = false; }
    } guard { updating };

    if (!invalidated.isEmpty()) {
        // Each round takes the whole set, so components invalidated during a round's updates are
        // handled in the next round.
        for (int iteration = 0; iteration < maxUpdateIterations && !invalidated.isEmpty(); ++iteration) {
            for (const weakPtr<UIComponent>& entry : invalidated.take()) {
                const ptr<UIComponent> component = entry.lock();
                // Components that moved to another UI since they were queued are skipped.
                if (component && component->getUI().get() == this)
                    component->update();
            }
        }
        // afterLayout runs only after all rounds, so it sees the settled layout.
        for (const weakPtr<UIComponent>& entry : afterLayoutPending.take()) {
            const ptr<UIComponent> component = entry.lock();
            if (component && component->getUI().get() == this)
                component->afterLayout();
        }
        // Layout may have moved what lies under the pointer.
        hoverDirty = true;
    }
    checkRootSize();
    if (hoverDirty)
        updateHovered();
    if (!dirtyRegion.isEmpty()) {
        // Emptied before the listeners run, so that what they invalidate waits for the next pass.
        const Region changed = dirtyRegion;
        dirtyRegion.clear();
        dirtyRegionChanged.emit(changed);
    }
}

// Compares the root's pixel size with the last one within a small tolerance. Only on a change does
// it store it, round it (100.5 at scale 1.5 gives 150.75, then 151) and fire sizeChanged.
void UI::checkRootSize()
{
    const Size pixels = root->getSize() * getScale();
    constexpr float epsilon = 0.00001f;
    if (std::fabs(pixels.width - rootPixelSize.width) <= epsilon
        && std::fabs(pixels.height - rootPixelSize.height) <= epsilon)
        return;
    rootPixelSize = pixels;
    rootPixelSizeRounded
        = { static_cast<int>(std::lround(pixels.width)), static_cast<int>(std::lround(pixels.height)) };
    sizeChanged.emit(rootPixelSize);
}

// Checked first so that a size change since the last update is reported before the rounded value
// is returned.
UI::PixelSize UI::getPixelSize()
{
    checkRootSize();
    return rootPixelSizeRounded;
}

// Each pixel rectangle is divided by the scale, clamped to ±100000 logical units and rounded out:
// pixels (3,3,9,9) at scale 2 become (1.5,1.5,4.5,4.5), then (1,1,5,5).
void UI::render(Canvas& canvas, const Region& region)
{
    if (region.isEmpty())
        return;
    const float scale = getScale();
    Region logical;
    constexpr float limit = 100000.0f;
    for (const IntRect& rect : region.rects()) {
        const Rect scaled = Rect { static_cast<float>(rect.left), static_cast<float>(rect.top),
            static_cast<float>(rect.right), static_cast<float>(rect.bottom) }
                                .scaledBy(1 / scale);
        logical.unite(Rect { std::max(scaled.left, -limit), std::max(scaled.top, -limit), std::min(scaled.right, limit),
            std::min(scaled.bottom, limit) }
                          .roundedOut());
    }
    canvas.save();
    canvas.clipRegion(region);
    // Clears the clipped pixels, then scales the canvas so the tree draws in logical units.
    canvas.drawColor(0);
    canvas.scale(scale, scale);
    Render render(canvas, logical, scale);
    // Forward order, so later children paint over earlier ones.
    root->traverse(render, false, Point {});
    canvas.restore();
}

// animationRequested fires only when the set was empty, once per batch of requests.
void UI::requestAnimationFrame(const weakPtr<UIComponent>& component)
{
    const ptr<UIComponent> locked = component.lock();
    if (!locked)
        return;
    if (animating.isEmpty())
        animationRequested.emit();
    animating.insert(component, locked.get());
}

void UI::cancelAnimationFrame(const UIComponent& component)
{
    animating.erase(&component);
}

// take() empties the set before any component runs, so a component that requests again during its
// tick waits for the next frame.
void UI::runAnimationFrame(float)
{
    // Components read the clock themselves; the elapsed time only paces the ticker.
    for (const weakPtr<UIComponent>& entry : animating.take())
        if (const ptr<UIComponent> component = entry.lock())
            component->runAnimationFrame();
    frameDone.emit(*this);
}

// The pointer position is kept in logical units: going from zoom 1 to 2 turns (100,50) into
// (50,25), the same window pixel.
void UI::setZoom(float newZoom)
{
    if (std::fabs(newZoom - zoom) <= 1e-10f)
        return;
    pointerPosition = pointerPosition * zoom / newZoom;
    zoom = newZoom;
    zoomChanged.emit(*this);
    scaleChanged.emit(*this);
}

void UI::setScale(float newScale)
{
    if (std::fabs(newScale - dpiScale) <= 1e-10f)
        return;
    pointerPosition = pointerPosition * dpiScale / newScale;
    dpiScale = newScale;
    dpiScaleChanged.emit(*this);
    scaleChanged.emit(*this);
}

// While the pointer is locked, the old window's cursor is shown again before the window is
// replaced.
void UI::setWindow(const ptr<UIWindow>& newWindow)
{
    const ptr<UIWindow> current = window.lock();
    if (current == newWindow)
        return;
    if (pointerLocked && current)
        current->setCursorVisible(true);
    window = newWindow;
    windowChanged.emit(*this, newWindow);
}

void UI::windowFocusGained()
{
    windowFocused = true;
    windowFocusIn.emit(*this);
}

void UI::windowFocusLost()
{
    windowFocused = false;
    windowFocusOut.emit(*this);
}

// Nested scopes are counted: inputBegan fires on the outermost begin, and inputEnded on its
// matching end.
void UI::beginInput()
{
    if (inputDepth++ == 0)
        inputBegan.emit(*this);
}

void UI::endInput()
{
    if (--inputDepth == 0)
        inputEnded.emit(*this);
}

} // namespace vld
