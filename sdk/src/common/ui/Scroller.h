#pragma once
// A window onto one larger child, the content, along one axis. The content is
// moved by its leading margin (the scroll offset, never positive), clamped to
// its extent and rounded to device pixels. Requested moves animate over a
// short fixed time; the wheel moves at once. Every request only records
// state: the work runs after the next layout, and a later request of the
// same kind replaces one that has not run yet.
//
// Main thread only.

#include "common/ui/Alignment.h"
#include "common/ui/UIComponent.h"

#include <cstdint>
#include <optional>

namespace vld {

struct RequestEdgeScrollEvent;
struct RequestEnsureVisibleEvent;
struct RequestScrollEvent;

class Scroller : public UIComponent {
public:
    static constexpr float wheelStep = 50.0f;
    // Seconds.
    static constexpr float defaultScrollDuration = 0.0375f;

    explicit Scroller(Orientation orientation);
    ~Scroller() override;

    void animate() override;
    void propertiesChanged(const ChangeSet& changes) override;
    void afterLayout() override;
    virtual void onMouseWheel(MouseEvent& event);

    // Fired with the applied offset (before pixel rounding) whenever the rounded offset changes.
    Event<float> scrolled;

    const ptr<UIComponent>& getContent() const { return content; }
    Orientation getOrientation() const { return orientation; }
    // The offset that moves and requests aim at.
    float getTargetOffset() const { return targetOffset; }
    float getAppliedOffset() const { return appliedOffset; }

    // Brings the content coordinate into view, animated.
    void scrollTo(float position);
    // Content coordinates.
    void ensureRectVisible(const Rect& rect, bool animate);
    void ensureVisible(const ptr<UIComponent>& component, bool animate, float margin);
    void setScrollOffset(float offset, bool animate);
    void setFitContentWidth(bool value);
    void setFitContentHeight(bool value);
    void setOrientation(Orientation value) { setProperty(orientation, value); }
    void setWheelEnabled(bool value) { wheelEnabled = value; }
    // 0 or less makes every request a jump.
    void setScrollDuration(float seconds) { scrollDuration = seconds; }

    static PropertyKey scrollKey();
    PropertyKey orientationKey() const { return &orientation; }

protected:
    // The scroller's own length and the content's, along the axis.
    float ownLength() const;
    float contentLength() const;
    // The applied offset as the content's margin holds it.
    float leadingMargin() const;

private:
    struct ComponentRequest {
        weakPtr<UIComponent> component;
        bool animate;
        float margin;
    };

    void contentChangedHandler();
    void revealRect(const Rect& rect, bool animate);
    void edgeScroll(Point windowPoint);
    void moveTarget(float delta, bool animate);
    // Clamps, rounds and writes the offset; false when it lay outside the range.
    bool writeOffset(float value);
    void onEnsureVisible(RequestEnsureVisibleEvent& event);
    void onRequestScroll(RequestScrollEvent& event);
    void onEdgeScroll(RequestEdgeScrollEvent& event);

    Orientation orientation;
    float scrollDuration = defaultScrollDuration;
    bool wheelEnabled = true;
    bool fitContentWidth = false;
    bool fitContentHeight = false;
    ptr<UIComponent> content;
    std::optional<ComponentRequest> pendingComponent;
    std::optional<Point> pendingEdgePoint;
    std::optional<std::pair<Rect, bool>> pendingRect;
    bool contentChanged = false;
    float startOffset = 0;
    float targetOffset = 0;
    std::uint64_t startTime = 0;
    bool applyPending = false;
    bool animatePending = false;
    bool animating = false;
    float minimumOffset = 0;
    float appliedOffset = 0;
};

} // namespace vld
