/*
 * Draws one product row: a mark column with a check mark and an update mark, the name with an
 * optional free badge, and the tag line below. A click is turned into selectRequested while the
 * row is selectable. updateState works out the cursor, hover highlight, marks, badge, tooltip and
 * level target from checked, selectable, the two levels and the product's state. It runs on hover,
 * on the product's signals and on property changes. The level fades through a LinearFade that
 * animate applies to the content row on each frame, requesting more frames while the fade runs.
 */
#include "common/screens/PluginItem.h"

#include "common/engine/Plugin.h"
#include "common/engine/PluginRepository.h"
#include "common/screens/ColorLevel.h"
#include "common/screens/InstallerStyles.h"
#include "common/screens/ToolTip.h"
#include "common/ui/FadeContainer.h"
#include "common/ui/FormatVersion.h"
#include "common/ui/GraphicsCaches.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/Resource.h"
#include "common/ui/StaticBitmap.h"
#include "common/ui/TextStyles.h"
#include "common/ui/VectorDrawing.h"

#include <numbers>

namespace vld {

namespace {

constexpr float levelFadeSeconds = 0.1f;
constexpr float markFadeSeconds = 0.1f;
constexpr Color hoverHighlight = 0x10ffffff;
constexpr Color tagLineColor = 0xffb0b0b0;
constexpr float badgeSize = 32;
constexpr double badgeTiltDegrees = -20;
constexpr double badgeScale = 0.8;

ptr<FadeContainer> makeMark(const std::wstring& icon)
{
    const ptr<FadeContainer> mark = makePtr<FadeContainer>();
    mark->setHorizontalAlignment(Alignment::center);
    mark->setVerticalAlignment(Alignment::center);
    mark->setFadeDuration(markFadeSeconds);
    const ptr<VectorDrawing> drawing = mark->addChild(makePtr<VectorDrawing>());
    drawing->loadResource(icon);
    // Starts at 0; from then on updateState fades it in or out.
    mark->fadeTo(0, true);
    return mark;
}

// Tilted about the picture's centre, then shrunk towards its corner.
Matrix badgeTransform()
{
    // With a 32 px picture the centre is 16. The rotation of -20 degrees is done about (16, 16),
    // and the later scale of 0.8 shrinks the 32 px picture to about 25.6 px.
    const double centre = badgeSize / 2;
    return Matrix::translation(-centre, -centre)
        .then(Matrix::rotation(badgeTiltDegrees * std::numbers::pi / 180))
        .then(Matrix::translation(centre, centre))
        .then(Matrix::scaling(badgeScale, badgeScale));
}

} // namespace

PluginItem::PluginItem(ptr<Plugin> plugin, ptr<PluginRepository> repository)
    : plugin(std::move(plugin))
    , repository(std::move(repository))
    , contentRow(makePtr<HListContainer>())
{
    // Decided once, when the row is built; MainScreen's groupFor reads it to place the row among
    // the banks.
    bank = this->plugin->hasFormat(L"bank");
    // The row is one target: the hover and the click belong to the whole row.
    setChildrenHitTestable(false);
    buildContent();
    addChild(contentRow);

    clickHandler.attach(sharedFromRaw(this));
    clickHandler.onHover.then(this, &PluginItem::updateState);
    clickHandler.onClick.then(this, &PluginItem::onClicked);
    this->plugin->taskListChanged.then(this, &PluginItem::updateState);
    this->plugin->installedChanged.then(this, &PluginItem::updateState);
    // A product that already has tasks starts the frame loop, so animate runs and applies the
    // level.
    if (this->plugin->hasTasks())
        requestAnimationFrame();

    toolTip = addChild(makePtr<ToolTip>());
}

PluginItem::~PluginItem() = default;

void PluginItem::buildContent()
{
    contentRow->setMarginLeftRight(0, 0);
    // Only the picture's existence counts; the list shows no picture.
    menuPicture = Resource::exists(plugin->id + L"_menu.png");

    const ptr<UIComponent> markColumn = contentRow->addChild(makePtr<UIComponent>());
    markColumn->setFixedWidth(40);
    markColumn->setVerticalAlignment(Alignment::fill);
    checkMark = markColumn->addChild(makeMark(L"icons/done.vec"));
    updateMark = markColumn->addChild(makeMark(L"icons/up_arrow.vec"));

    const ptr<UIComponent> textColumn = contentRow->addChild(makePtr<UIComponent>());
    textColumn->setMargin(5, 0, 5, 0);
    textColumn->setVerticalAlignment(Alignment::center);

    const ptr<HListContainer> titleRow = textColumn->addChild(makePtr<HListContainer>());
    nameLabel = titleRow->addChild(makePtr<Label>());
    nameLabel->setStyles(headingTextStyle());
    // The catalogue's texts are shown as written, brackets included.
    nameLabel->setMarkupEnabled(false);
    nameLabel->setText(plugin->displayName);
    nameLabel->setPaddingBottom(10);
    // Otherwise freeBadge stays null, which updateState checks for.
    if (plugin->free)
        freeBadge = titleRow->addChild(makeFreeBadge());

    tagLineLabel = textColumn->addChild(makePtr<Label>());
    // Anchored to the column's bottom, below the title.
    tagLineLabel->setMarginBottom(0);
    tagLineLabel->setStyles(itemTextStyle());
    tagLineLabel->setStyle<styles::TextColor>(tagLineColor);
    tagLineLabel->setMarkupEnabled(false);
    tagLineLabel->setText(plugin->tagLine);
}

ptr<FadeContainer> PluginItem::makeFreeBadge() const
{
    const ptr<FadeContainer> badge = makePtr<FadeContainer>();
    badge->fadeTo(0, true);
    const ptr<StaticBitmap> picture = badge->addChild(makePtr<StaticBitmap>());
    picture->setImage(loadImageResource(L"red.png"));
    picture->setMode(StaticBitmap::fit);
    // As wide as the picture too: fitted into the label's width alone, the disc
    // would come out smaller than the word on it.
    picture->setFixedSize(badgeSize, badgeSize);
    picture->setMarginLeft(2);
    picture->setMarginTop(-5);
    picture->setMatrix(badgeTransform());

    const ptr<Label> text = picture->addChild(makePtr<Label>());
    text->setText(L"FREE");
    text->setMarginTop(2);
    text->setStyles(smallTextStyle());
    text->setStyle<styles::TextColor>(0xff000000);
    text->setStyle<styles::TextWeight>(2);
    text->setHorizontalAlignment(Alignment::center);
    text->setVerticalAlignment(Alignment::center);
    return badge;
}

void PluginItem::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    // updateState reruns when any value it reads changes, including a change of style.
    if (changes.contains(&checked) || changes.contains(&selectable) || stylesChanged(changes)
        || changes.contains(&checkedLevel) || changes.contains(&uncheckedLevel))
        updateState();
}

void PluginItem::updateState()
{
    setStyle<styles::MouseCursor>(
        MouseCursor::getSystemCursor(selectable ? SystemMouseCursor::hand : SystemMouseCursor::arrow));
    setBackgroundColor(selectable && clickHandler.isHovered() ? hoverHighlight : 0);

    // For example, checking a row in Uninstall moves the target from 1 to 0.35 over 0.1 s.
    // Retargeting only when the target changes keeps repeated calls, such as hover changes, from
    // restarting that timing.
    const float target = checked ? checkedLevel : uncheckedLevel;
    if (target != level.getTarget())
        level.retarget(target, levelFadeSeconds);

    checkMark->fadeTo(checked ? 1 : 0, false);
    // A level below 0 is the removal look, where nothing invites an install.
    if (freeBadge)
        freeBadge->fadeTo(!plugin->isInstalled() && target >= 0 ? 1 : 0, false);
    // The update arrow and the tooltip text both follow this one check.
    const bool missing = plugin->isMissingFromInstalledRelease(repository);
    updateMark->fadeTo(missing ? 1 : 0, false);

    if (plugin->isInstalled())
        toolTip->setText(L"Installed version: " + formatVersion(plugin->installedVersion));
    else
        toolTip->setText(missing ? L"Not installed. (Requires update.)" : L"Not installed.");
    // Makes sure animate runs, to apply the new level and keep the fade going.
    requestAnimationFrame();
}

void PluginItem::animate()
{
    UIComponent::animate();
    // The current level is applied to the content row on every frame; frames continue only while
    // the fade is running.
    applyColorLevel(*contentRow, readStyle<styles::DisabledColorMatrix>(), level.value());
    if (level.isRunning())
        requestAnimationFrame();
    repaint();
}

void PluginItem::onClicked()
{
    // Clicks on rows that cannot be selected are ignored.
    if (selectable)
        selectRequested.emit(*this);
}

} // namespace vld
