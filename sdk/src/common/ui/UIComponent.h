#pragma once
// The base of every element on screen: a rectangle with children, drawn by
// the window's UI controller. Components are created and held through ptr<T>
// and touched on the main thread only.
//
// Property setters never measure or lay out at once: they record the changed
// property's key and ask the UI for an update pass, in which the component
// handles all its changes together (propertiesChanged, then measure and layout).

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/ui/Alignment.h"
#include "common/ui/ChangeSet.h"
#include "common/ui/FocusEvent.h"
#include "common/ui/Insets.h"
#include "common/ui/KeyEvent.h"
#include "common/ui/MouseEvent.h"
#include "common/ui/StyleCollection.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/Visibility.h"
#include "common/ui/graphics/Color.h"
#include "common/ui/graphics/CornerRadii.h"
#include "common/ui/graphics/Font.h"
#include "common/ui/graphics/Image.h"
#include "common/ui/graphics/Matrix.h"
#include "common/ui/graphics/Paint.h"
#include "common/ui/graphics/Point.h"
#include "common/ui/graphics/Rect.h"
#include "common/ui/graphics/Size.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace vld {

class Canvas;
class Traverser;
class UI;

// How a parent's placement rounds this component's position to whole units.
enum class RoundingMode : std::int32_t { none = 0, centeredAxis = 1, both = 2 };

enum class ContentSizeMode : std::uint8_t {
    // At least as large as the content, even beyond the maximum size.
    fitContent = 0,
    // The content only raises the available size before the limits apply; children are clipped.
    clipContent = 1,
};

class UIComponent : public SharedFromRaw {
public:
    UIComponent();
    UIComponent(const UIComponent&) = delete;
    UIComponent& operator=(const UIComponent&) = delete;
    virtual ~UIComponent();

    // The component's own content, painted between background and border; fires onDraw.
    virtual void draw(Canvas& canvas);
    // One requested animation frame; fires onTick.
    virtual void animate();
    virtual Size measure(Size available);
    // Places the children.
    virtual void layout();
    // Reacts to the keys changed since the last pass; subclasses call the base first.
    virtual void propertiesChanged(const ChangeSet& changes);
    // Called once per update pass after all layout work of the pass.
    virtual void afterLayout();

    Event<UIComponent&> onMoved;
    Event<UIComponent&> onResized;
    Event<UIComponent&> onVisibilityChanged;
    Event<UIComponent&, ptr<UI>> onAttached;
    Event<UIComponent&, ptr<UI>> onDetaching;
    Event<UIComponent&, ptr<UI>> onDetached;
    Event<UIComponent&, int, ptr<UIComponent>> onChildAdded;
    Event<UIComponent&, int, ptr<UIComponent>> onChildRemoved;
    Event<UIComponent&, Canvas&> onDraw;
    Event<UIComponent&> onTick;
    Event<UIComponent&> onStylesChanged;

    // Tree.
    template <class T> ptr<T> addChild(ptr<T> child)
    {
        addChildComponent(child);
        return child;
    }
    void insertChild(int index, const ptr<UIComponent>& child);
    ptr<UIComponent> removeChild(const ptr<UIComponent>& child);
    void removeAllChildren();
    void removeFromParent();
    const std::vector<ptr<UIComponent>>& getChildren() const { return children; }
    ptr<UIComponent> getParent() const { return parent.lock(); }
    ptr<UI> getUI() const;
    bool isDescendantOf(const UIComponent* other, bool orSelf) const;
    bool isAncestorOf(const UIComponent* other, bool orSelf) const;

    // Geometry.
    Point getPosition() const { return position; }
    Size getSize() const { return size; }
    const Matrix& getMatrix() const { return matrix; }
    Rect getRect() const { return Rect::fromPositionAndSize(position, size); }
    void setMatrix(const Matrix& newMatrix);
    Rect getWindowRect() const;
    Point localToWindow(Point point) const;
    Point windowToLocal(Point point) const;
    // The drawing bounds of the subtree in this component's coordinates, mapped through its matrix.
    Rect getBounds();
    Rect getHitRect() const;
    void setHitRect(const Rect& rect);

    // Visibility and input flags.
    void setVisibility(Visibility newVisibility);
    void setVisible(bool visible, bool collapse);
    Visibility getVisibility() const { return visibility; }
    bool isVisible() const { return visibility == Visibility::visible; }
    bool isVisibleInTree() const;
    bool isNotCollapsed() const { return visibility != Visibility::collapsed; }
    void setHitTestable(bool value) { hitTestable = value; }
    bool isHitTestable() const { return hitTestable; }
    void setChildrenHitTestable(bool value) { childrenHitTestable = value; }
    bool areChildrenHitTestable() const { return childrenHitTestable; }
    void setFocusable(bool value) { focusable = value; }
    bool isFocusable() const { return focusable; }
    void setTabGroup(bool value) { tabGroup = value; }
    bool isTabGroup() const { return tabGroup; }
    // -1 keeps the component out of the Tab order.
    void setTabIndex(int value) { tabIndex = value; }
    int getTabIndex() const { return tabIndex; }
    void setDragFiltered(bool value) { dragFiltered = value; }
    bool isDragFiltered() const { return dragFiltered; }
    void focus();
    bool hasFocus() const;

    // Input slots.
    Event<MouseEvent&>& mouseEventSlot(MouseEventType type, EventPhase phase);
    Event<KeyEvent&>& keyEventSlot(KeyEventType type, EventPhase phase);
    Event<FocusEvent&>& focusEventSlot(FocusEventType type, EventPhase phase);

    // Custom events that bubble from a start component up to the root.
    template <class E> Event<E&>& eventSlot()
    {
        std::shared_ptr<void>& slot = eventSlots[std::type_index(typeid(E))];
        if (!slot)
            slot = std::make_shared<Event<E&>>();
        return *static_cast<Event<E&>*>(slot.get());
    }
    template <class E> static void raiseEvent(UIComponent& start, E& event)
    {
        event.target = sharedFromRaw(&start);
        for (ptr<UIComponent> current = event.target; current; current = current->getParent()) {
            event.currentTarget = current;
            current->eventSlot<E>().emit(event);
            if (event.handled)
                return;
        }
    }

    // Animation frames.
    void requestAnimationFrame();
    void runAnimationFrame();
    bool isFrameRequested() const { return frameRequested; }

    // Property protocol.
    void invalidate(PropertyKey key);
    void invalidateParentLayout();
    bool needsUpdate() const { return pendingChanges.hasChanges(); }
    EventSlot<UIComponent&>& onChange(std::vector<PropertyKey> keys);
    EventSlot<UIComponent&>& onChange(PropertyKey key) { return onChange(std::vector<PropertyKey> { key }); }
    // The per-component step of the UI's update pass.
    void update();

    // Measure and layout.
    void resize(Size available);
    Size getPreferredSize(bool ignoreFill);
    void placeChild(UIComponent& child, const Rect& area);
    void setContentSize(Size newSize);
    void setContentSize(float width, float height) { setContentSize(Size { width, height }); }
    Size getContentSize() const { return contentSize; }
    void setPosition(Point newPosition);

    const Insets& getMargins() const { return margins; }
    const Insets& getPadding() const { return padding; }
    Size getFixedSize() const { return fixedSize; }
    Size getMinSize() const { return minSize; }
    Size getMaxSize() const { return maxSize; }
    Alignment getHorizontalAlignment() const { return alignmentX; }
    Alignment getVerticalAlignment() const { return alignmentY; }
    ContentSizeMode getContentSizeMode() const { return contentSizeMode; }
    Point getCenterOffset() const { return centerOffset; }
    RoundingMode getRoundingMode() const { return roundingMode; }
    bool getKeepChildrenInside() const { return keepChildrenInside; }
    // Keys that the setters below invalidate.
    PropertyKey maxSizeKey() const { return &maxSize; }
    PropertyKey horizontalAlignmentKey() const { return &alignmentX; }

    void setFixedSize(Size newSize);
    void setFixedSize(float width, float height) { setFixedSize(Size { width, height }); }
    void setFixedWidth(float width) { setFixedSize(Size { width, fixedSize.height }); }
    void setFixedHeight(float height) { setFixedSize(Size { fixedSize.width, height }); }
    void clearFixedWidth() { setFixedWidth(-1); }
    void clearFixedHeight() { setFixedHeight(-1); }
    void clearFixedSize() { setFixedSize(Size { -1, -1 }); }
    void setMinSize(Size newSize);
    void setMinSize(float width, float height) { setMinSize(Size { width, height }); }
    void setMinWidth(float width) { setMinSize(Size { width, minSize.height }); }
    void setMinHeight(float height) { setMinSize(Size { minSize.width, height }); }
    void setMaxSize(Size newSize);
    void setMaxWidth(float width) { setMaxSize(Size { width, maxSize.height }); }
    void setMaxHeight(float height) { setMaxSize(Size { maxSize.width, height }); }
    void setPadding(const Insets& newPadding);
    void setPadding(float top, float right, float bottom, float left)
    {
        setPadding(Insets { top, right, bottom, left });
    }
    void setPadding(float all) { setPadding(Insets::all(all)); }
    void setPaddingTop(float value);
    void setPaddingRight(float value);
    void setPaddingBottom(float value);
    void setPaddingLeft(float value);
    void setMargin(float top, float right, float bottom, float left);
    void setMargin(float all) { setMargin(all, all, all, all); }
    void setMarginTop(float value);
    void setMarginRight(float value);
    void setMarginBottom(float value);
    void setMarginLeft(float value);
    void setMarginLeftRight(float left, float right);
    void setMarginTopBottom(float top, float bottom);
    void setMarginLeftTop(float left, float top);
    void setMarginLeftTop(Point point) { setMarginLeftTop(point.x, point.y); }
    void setMarginRightTop(float right, float top);
    void setHorizontalAlignment(Alignment alignment);
    void setVerticalAlignment(Alignment alignment);
    void setKeepChildrenInside(bool value);
    void setContentSizeMode(ContentSizeMode mode) { contentSizeMode = mode; }
    void setCenterOffset(Point offset);
    void setCenterOffset(float x, float y) { setCenterOffset(Point { x, y }); }
    void setRoundingMode(RoundingMode mode);

    // Painting.
    void paint(Canvas& canvas);
    // Paints directly, or through the offscreen cache at the device scale.
    void paintCached(Canvas& canvas, float deviceScale);
    // Whole units painted outside the rectangle: the shadow rounded up plus paintOutset.
    int getPaintOutset() const;
    void invalidateWindowRect(bool force);
    void repaint();
    Color getBackgroundColor() const { return backgroundColor; }
    Color getBorderColor() const { return borderColor; }
    float getBorderWidth() const { return borderWidth; }
    float getShadowSize() const { return shadowSize; }
    const CornerRadii& getCornerRadii() const { return cornerRadii; }
    void setBackgroundColor(Color color);
    void setBorderColor(Color color);
    void setBorderWidth(float width);
    void setShadowSize(float shadow);
    void setCornerRadius(float radius);
    void setCachedRendering(bool cached);
    bool isCachedRendering() const { return cachedRendering; }
    void setLayerPaint(const Paint& paint);
    void clearLayerPaint();
    bool usesLayerPaint() const { return hasLayerPaint; }
    const Paint& getLayerPaint() const { return layerPaint; }
    void setPaintOutset(int outset);

    // Styles.
    StyleCollection& getStyles() { return styles; }
    const StyleCollection& getStyles() const { return styles; }
    template <class Key> void setStyle(const typename Key::Value& value)
    {
        styleBindings.erase(styleKey<Key>());
        if (styles.set<Key>(value)) {
            invalidate(styleKey<Key>());
            invalidate(stylesKey());
        }
    }
    // Makes style Key of this component follow style Source of this component.
    template <class Key, class Source> void setStyle(StyleLink<Source>)
    {
        const ptr<int> token = bindStyleProperty(styleKey<Key>());
        auto apply = [this] {
            const bool inserted = styles.find<Key>() == nullptr;
            if (styles.get<Key>().setOwn(styles.read<Source>()) || inserted) {
                invalidate(styleKey<Key>());
                invalidate(stylesKey());
            }
        };
        onChange(styleKey<Source>()).then(token, apply);
        apply();
    }
    template <class Key> typename Key::Value readStyle() const { return styles.read<Key>(); }
    void setStyles(const StyleCollection& other);
    template <class Key> void resetStyle()
    {
        styleBindings.erase(styleKey<Key>());
        if (styles.find<Key>() && styles.get<Key>().clearOwn()) {
            invalidate(styleKey<Key>());
            invalidate(stylesKey());
        }
    }
    // The background follows style Key, optionally through a function of its colour.
    template <class Key> void setBackgroundColor(StyleLink<Key> = {}, std::function<Color(Color)> transform = {})
    {
        bindColor<Key>(&backgroundColor, std::move(transform));
    }
    template <class Key> void setBorderColor(StyleLink<Key>) { bindColor<Key>(&borderColor, {}); }
    PropertyKey stylesKey() const { return &styles; }
    bool stylesChanged(const ChangeSet& changes) const { return changes.contains(stylesKey()); }
    Paint getTextPaint();
    Font getFont();
    // The advance width of the text, measured at the device resolution of the
    // component's UI and given back in logical units; bounds (optional) gets the ink bounds.
    float measureText(const Font& font, std::wstring_view text, Rect* bounds = nullptr) const;
    // The UI's scale, 1 without a UI.
    float getUIScale() const;

    // Walks this subtree; see Traverser.
    bool traverse(Traverser& traverser, bool reverse, Point offset);

protected:
    // Used by the root only: takes the UI without attaching through a parent.
    void adoptUI(const ptr<UI>& owner);

    // The setter of a subclass property: drops the field's style binding and,
    // when the value differs, stores it, invalidates the field's key and repaints.
    template <class T> bool setProperty(T& field, const T& value)
    {
        styleBindings.erase(&field);
        if (field == value)
            return false;
        field = value;
        invalidate(&field);
        repaint();
        return true;
    }

private:
    friend class UI;

    struct ChangeRegistration {
        std::vector<PropertyKey> keys;
        std::unique_ptr<Event<UIComponent&>> slot;
    };

    void addChildComponent(const ptr<UIComponent>& child);
    void attachChild(const ptr<UIComponent>& child);
    void detachChild(const ptr<UIComponent>& child);
    void fireDetaching(const ptr<UI>& owner);
    void setUI(const ptr<UI>& newUI);
    void markBoundsDirty();
    void fireMovedInSubtree();
    void fireVisibilityChangedInSubtree();
    void storeMargins(const Insets& newMargins);
    void anchorMargins(bool left, bool right, bool top, bool bottom);
    void inheritStylesFrom(UIComponent& parentComponent);
    void pushStylesToChildren();
    ptr<int> bindStyleProperty(PropertyKey key);
    void applyBoundColor(Color* field, Color color);
    template <class Key> void bindColor(Color* field, std::function<Color(Color)> transform)
    {
        styleBindings.erase(field);
        auto apply = [this, field, transform = std::move(transform)] {
            const Color color = styles.read<Key>();
            applyBoundColor(field, transform ? transform(color) : color);
        };
        apply();
        const ptr<int> token = bindStyleProperty(field);
        onChange(styleKey<Key>()).then(token, apply);
    }

    Color backgroundColor = 0;
    Color borderColor = 0;
    float borderWidth = 1.0f;
    float shadowSize = 0;
    weakPtr<UI> ui;
    ContentSizeMode contentSizeMode = ContentSizeMode::fitContent;
    RoundingMode roundingMode = RoundingMode::centeredAxis;
    Point position;
    Size size;
    Size fixedSize { -1, -1 };
    Size minSize;
    Size maxSize { std::numeric_limits<float>::max(), std::numeric_limits<float>::max() };
    Size contentSize;
    Insets margins;
    Insets padding;
    Rect hitRect;
    Rect bounds;
    Point centerOffset;
    bool boundsDirty = true;
    bool hasHitRect = false;
    std::vector<ptr<UIComponent>> children;
    Visibility visibility = Visibility::visible;
    bool hitTestable = true;
    bool childrenHitTestable = true;
    bool cachedRendering = false;
    bool cacheStale = true;
    float cacheScale = 0;
    float cacheOffsetX = -1;
    float cacheOffsetY = -1;
    bool keepChildrenInside = false;
    bool focusable = false;
    Alignment alignmentX = Alignment::start;
    Alignment alignmentY = Alignment::start;
    Matrix matrix;
    CornerRadii cornerRadii;
    int tabIndex = 0;
    bool tabGroup = false;
    Image cacheImage;
    Paint layerPaint;
    bool hasLayerPaint = false;
    int paintOutset = 0;
    bool dragFiltered = true;
    std::vector<ChangeRegistration> changeHandlers;
    std::vector<ChangeRegistration> pendingChangeHandlers;
    int changeDispatchDepth = 0;
    std::unordered_map<PropertyKey, ptr<int>> styleBindings;
    std::unordered_map<std::type_index, std::shared_ptr<void>> eventSlots;
    Event<MouseEvent&> mouseSlots[mouseEventTypeCount][2];
    Event<KeyEvent&> keySlots[keyEventTypeCount][2];
    Event<FocusEvent&> focusSlots[focusEventTypeCount][2];
    weakPtr<UIComponent> parent;
    ChangeSet pendingChanges = ChangeSet::everything();
    StyleCollection styles;
    Paint textPaint;
    bool textPaintStale = true;
    Font font;
    bool fontStale = true;
    // Left, right, top, bottom.
    std::array<bool, 4> marginAnchors {};
    bool alignmentXExplicit = false;
    bool alignmentYExplicit = false;
    bool frameRequested = false;
    bool detachFired = false;
};

} // namespace vld
