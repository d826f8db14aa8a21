/*
 * Builds one clickable release row: a fading tick beside a large heading label. Selection is a
 * linear fade kept as a start value, a target, a duration and a start time on the animation clock,
 * and selectionValue interpolates it at the clock's current time. animate() turns that value into
 * a layer paint whose colour filter moves from the disabled colour matrix towards the
 * default-constructed one. It clears the paint at full colour and keeps requesting frames until
 * the duration has passed.
 */
#include "common/ui/VersionItem.h"

#include "common/ui/AnimationClock.h"
#include "common/ui/FadeContainer.h"
#include "common/ui/FormatVersion.h"
#include "common/ui/InstallerStyles.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/VectorDrawing.h"

#include <algorithm>

namespace vld {

namespace {

constexpr float selectionSeconds = 0.1f;

// The dimmed look at 0, full colour at 1.
ColorMatrix towardsIdentity(const ColorMatrix& dimmed, float amount)
{
    const ColorMatrix identity;
    ColorMatrix blended;
    for (std::size_t i = 0; i < blended.values.size(); ++i)
        blended.values[i] = dimmed.values[i] + (identity.values[i] - dimmed.values[i]) * amount;
    return blended;
}

} // namespace

VersionItem::VersionItem()
    : tick(makePtr<FadeContainer>())
    , label(makePtr<Label>())
{
    setPadding(5);
    setChildrenHitTestable(false);

    const ptr<HListContainer> row = addChild(makePtr<HListContainer>());
    row->setFixedWidth(400);
    tick->setPadding(2, 10, 2, 10);
    tick->setHorizontalAlignment(Alignment::center);
    tick->setVerticalAlignment(Alignment::center);
    tick->setFadeDuration(selectionSeconds);
    tick->fadeTo(0, true);
    const ptr<VectorDrawing> icon = tick->addChild(makePtr<VectorDrawing>());
    icon->loadResource(L"icons/done.vec");
    row->addChild(tick);
    label->setStyles(largeHeadingTextStyle());
    label->setVerticalAlignment(Alignment::center);
    row->addChild(label);

    // setSelected(false) starts a 0.1 s fade. The lines below zero its duration, so selectionValue
    // returns the target 0 at once and the row starts dimmed without animating.
    setSelected(false);
    selectionStart = 0;
    selectionTarget = 0;
    selectionDuration = 0;
    selectionStartTime = animationMilliseconds();
    // Applies the dimmed paint now instead of waiting for a frame.
    animate();

    setStyle<styles::MouseCursor>(MouseCursor::hand);
    clickHandler.attach(sharedFromRaw(this));
    clickHandler.onHover.then(sharedFromRaw(this), [this] {
        setBackgroundColor(clickHandler.isHovered() ? 0x10ffffff : 0x00000000);
    });
    clickHandler.onClick.then(sharedFromRaw(this), [this] { onSelected.emit(*this); });
}

VersionItem::~VersionItem() = default;

void VersionItem::setRelease(const Release& value)
{
    release = value;
    // The text shows the version before the suffix.
    invalidate(&suffix);
}

void VersionItem::setSelected(bool value)
{
    selectedState = value;
    // Starts from the current interpolated value. A row deselected 40 ms into a 0 to 1 fade, at
    // 0.4, fades 0.4 to 0 over a full 0.1 s.
    selectionStart = selectionValue();
    selectionTarget = value ? 1.0f : 0.0f;
    selectionDuration = selectionSeconds;
    selectionStartTime = animationMilliseconds();
    tick->fadeTo(value ? 1.0f : 0.0f, false);
    requestAnimationFrame();
}

float VersionItem::selectionValue() const
{
    // With no duration, progress is 1 and the value is the target.
    float progress = 1;
    if (selectionDuration > 0)
        progress = std::clamp(static_cast<float>(animationMilliseconds() - selectionStartTime) * 0.001f
                / selectionDuration,
            0.0f, 1.0f);
    return selectionStart + (selectionTarget - selectionStart) * progress;
}

void VersionItem::animate()
{
    UIComponent::animate();
    const float value = selectionValue();
    if (value == 1) {
        // At full colour the layer paint is removed rather than given an unchanged filter.
        clearLayerPaint();
    } else {
        Paint dimmed;
        dimmed.colorFilter = towardsIdentity(readStyle<styles::DisabledColorMatrix>(), value);
        setLayerPaint(dimmed);
    }
    // The frame at or after the duration draws the clamped target value and asks for no further
    // frame.
    if (selectionDuration > 0
        && static_cast<float>(animationMilliseconds() - selectionStartTime) * 0.001f < selectionDuration)
        requestAnimationFrame();
}

void VersionItem::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    if (changes.contains(&suffix))
        label->setText((release.version == 0 ? std::wstring() : formatVersion(release.version)) + suffix);
}

} // namespace vld
