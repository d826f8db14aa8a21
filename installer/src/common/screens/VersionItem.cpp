/*
 * Builds one clickable release row: a fading tick beside a large heading label, in a row 400 wide.
 * The selection drives a LinearFade, and on each frame animate() passes its value to
 * applyColorLevel with the style's disabled colour matrix. Frames are requested only while that
 * fade runs. The label text is rebuilt in propertiesChanged whenever the suffix is marked changed,
 * from the release version followed by the suffix.
 */
#include "common/screens/VersionItem.h"

#include "common/screens/ColorLevel.h"
#include "common/ui/FadeContainer.h"
#include "common/ui/FormatVersion.h"
#include "common/screens/InstallerStyles.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/VectorDrawing.h"

namespace vld {

namespace {

// The colour fade and the tick's fade both use this duration, so they end together.
constexpr float selectionSeconds = 0.1f;

} // namespace

VersionItem::VersionItem()
    : tick(makePtr<FadeContainer>())
    , label(makePtr<Label>())
{
    setPadding(5);
    // Children take no hits, so a click on the label or tick reaches the row's own click handler.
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

    // Dimmed from the start, without an animation.
    setSelected(false);
    // setSelected(false) has just started a 0.1 s fade; a fade that already stands at 0 replaces
    // it, so nothing animates.
    selection = LinearFade(0);
    // Applies the dimmed colour level now instead of waiting for the first frame.
    animate();

    setStyle<styles::MouseCursor>(MouseCursor::hand);
    clickHandler.attach(sharedFromRaw(this));
    clickHandler.onHover.then(sharedFromRaw(this), [this] {
        // A faint white tint while hovered, fully transparent otherwise.
        setBackgroundColor(clickHandler.isHovered() ? 0x10ffffff : 0x00000000);
    });
    clickHandler.onClick.then(sharedFromRaw(this), [this] { onSelected.emit(*this); });
}

VersionItem::~VersionItem() = default;

void VersionItem::setRelease(const Release& value)
{
    // Suffix is marked changed below even when it stays the same, so propertiesChanged rebuilds
    // the label with the new version.
    release = value;
    // The text shows the version before the suffix.
    invalidate(&suffix);
}

void VersionItem::setSelected(bool value)
{
    selectedState = value;
    selection.retarget(value ? 1.0f : 0.0f, selectionSeconds);
    tick->fadeTo(value ? 1.0f : 0.0f, false);
    requestAnimationFrame();
}

void VersionItem::animate()
{
    UIComponent::animate();
    applyColorLevel(*this, readStyle<styles::DisabledColorMatrix>(), selection.value());
    // Once the fade has stopped, the last applied level stays and no more frames are asked for.
    if (selection.isRunning())
        requestAnimationFrame();
}

void VersionItem::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    if (changes.contains(&suffix))
        label->setText((release.version == 0 ? std::wstring() : formatVersion(release.version)) + suffix);
}

} // namespace vld
