/*
 * Builds the release-choice screen: version rows and a preview checkbox on the left, release-note
 * blocks on the right, both rebuilt from the repository's release list each time the screen is
 * attached. refresh derives the chosen release from the rows' selection and the preview flag. From
 * that choice it sets row visibility and suffixes, note highlighting, the button bar, the
 * missing-products warning and the version 2 note. The preview flag lives in the "installer"
 * settings file, and any change to that file rereads it and refreshes. The action button passes
 * the selected release's version to the controller's switchRelease.
 */
#include "common/screens/UpdateScreen.h"

#include "common/app/SuperSoaker.h"
#include "common/engine/Plugin.h"
#include "common/engine/PluginRepository.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/ColorLevel.h"
#include "common/screens/EdgeScrollbar.h"
#include "common/screens/InstallerStyles.h"
#include "common/screens/ReleaseInfoItem.h"
#include "common/screens/UsageTestContainer.h"
#include "common/screens/VersionItem.h"
#include "common/screens/WarningContainer.h"
#include "common/system/SettingsFile.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/Scrollbar.h"
#include "common/ui/Scroller.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"

#include <algorithm>

namespace vld {

namespace {

// Settings key that keeps the preview choice between runs; it is read with a default of false.
const wchar_t* const showPreviewsKey = L"showPreviewVersions";
// Threshold for the version 2 note in refresh, which shows when the installed version is below it
// and the chosen version is at or above it.
constexpr std::uint32_t version2 = 0x20000;

const wchar_t* const version2Note
    = L"Version 2 introduces many new features and improvements. While great care has been taken to ensure presets "
      L"and projects using previous versions work the same in v2, there may be cases where there are minor "
      L"differences in behavior and output.";

// Title label in the title text style; callers set its padding.
ptr<Label> titleLabel(const wchar_t* text)
{
    const ptr<Label> title = makePtr<Label>();
    title->setStyles(titleTextStyle());
    title->setText(text);
    return title;
}

// Vertical scroller whose content is set to fill, so lists added with fill alignment take the
// scroller's width.
ptr<Scroller> verticalScroller()
{
    const ptr<Scroller> scroller = makePtr<Scroller>(Orientation::vertical);
    scroller->getContent()->setHorizontalAlignment(Alignment::fill);
    return scroller;
}

} // namespace

// Lays out the screen once; no version rows exist until rebuildList runs on attach. The controller
// is only reached through lock, so a controller that is gone disables the warning and the action.
UpdateScreen::UpdateScreen(
    const ptr<SuperSoaker>& controller, ptr<PluginRepository> repository, const ptr<UsageTester>& usageTester)
    : controller(controller)
    , repository(std::move(repository))
    , usageTester(usageTester)
    , installerSettings(makePtr<SettingsFile>(L"installer"))
    , buttonBar(makePtr<ButtonBar>())
    , notesList(makePtr<VListContainer>())
    , notesScroller(verticalScroller())
    , usageWarning(makePtr<UsageTestContainer>(usageTester))
    , missingProductsWarning(makePtr<WarningContainer>())
    , versionNote(makePtr<WarningContainer>())
    , versionList(makePtr<VListContainer>())
    , versionScroller(verticalScroller())
    , previewCheckbox(makePtr<TextButton>())
{
    // Any change to the settings file, including one written by togglePreviewVersions, rereads the
    // preview flag and refreshes.
    installerSettings->changed().then(this, &UpdateScreen::updatePreviewCheckbox);

    setBackgroundColor(0xff222222);
    setHorizontalAlignment(Alignment::fill);
    setVerticalAlignment(Alignment::fill);
    const ptr<VListContainer> page = addChild(makePtr<VListContainer>());
    page->setMargin(0);
    const ptr<HListContainer> columns = page->addChild(makePtr<HListContainer>());
    columns->setMargin(0);

    const ptr<VListContainer> left = columns->addChild(makePtr<VListContainer>());
    left->setVerticalAlignment(Alignment::fill);
    left->setFixedWidth(480);
    left->addChild(titleLabel(L"Update to version"))->setPadding(70, 65, 20, 65);
    versionScroller->setMargin(0, 0, 20, 0);
    left->addChild(versionScroller);
    const ptr<VListContainer> versionHolder = versionScroller->getContent()->addChild(makePtr<VListContainer>());
    versionHolder->setHorizontalAlignment(Alignment::fill);
    versionList->setHorizontalAlignment(Alignment::fill);
    versionList->setPadding(20, 65, 70, 65);
    versionHolder->addChild(versionList);
    versionScrollbar = addEdgeScrollbar(versionScroller);
    previewCheckbox->setStyles(mediumTextStyle());
    previewCheckbox->setStyle<TextButton::IconScale>(1.25f);
    previewCheckbox->setHorizontalAlignment(Alignment::fill);
    previewCheckbox->setText(L"Show preview versions.");
    previewCheckbox->setIconSize(Size { 50, -1 });
    previewCheckbox->setIconOffset(Point { 0, 2 });
    previewCheckbox->setMarginLeft(70);
    previewCheckbox->setMarginBottom(10);
    left->addChild(previewCheckbox);

    const ptr<VListContainer> right = columns->addChild(makePtr<VListContainer>());
    right->setMargin(0);
    notesScroller->setMargin(0);
    right->addChild(notesScroller);
    // The title and the blocks lie over each other; the blocks start below the title.
    notesScroller->getContent()->addChild(titleLabel(L"Release Notes"))->setPadding(70, 65, 20, 20);
    notesList->setHorizontalAlignment(Alignment::fill);
    // The top padding of 150 pushes the first note block below the title, which shares the
    // scroller content and has a top padding of 70.
    notesList->setPadding(150, 65, 70, 20);
    notesScroller->getContent()->addChild(notesList);
    notesScrollbar = addEdgeScrollbar(notesScroller);

    versionNote->setHorizontalAlignment(Alignment::fill);
    versionNote->setBackgroundColor(StyleLink<styles::MainBackgroundColor> {});
    page->addChild(versionNote);
    missingProductsWarning->setHorizontalAlignment(Alignment::fill);
    page->addChild(missingProductsWarning);
    usageWarning->setHorizontalAlignment(Alignment::fill);
    page->addChild(usageWarning);
    buttonBar->setHorizontalAlignment(Alignment::fill);
    page->addChild(buttonBar);

    // The button's text is set in refresh to "Update" or "Downgrade".
    actionButton = buttonBar->addButton(true);
    actionButton->clicked.then(this, &UpdateScreen::onActionButton);
    previewCheckbox->clicked.then(this, &UpdateScreen::togglePreviewVersions);
    // Rows are rebuilt on every attach, so they follow the repository's release list as it is at
    // that moment.
    onAttached.then(this, &UpdateScreen::rebuildList);

    // At this point rows is empty and noPreviewsLabel is null, so refresh leaves chosen at version
    // 0 and the button bar stays hidden.
    updatePreviewCheckbox();
}

UpdateScreen::~UpdateScreen() = default;

// Rereads the stored flag rather than trusting the member, so changes written elsewhere are picked
// up. The checked state uses the default text colour; the unchecked state links the text colour to
// the foreground colour.
void UpdateScreen::updatePreviewCheckbox()
{
    showPreviews = installerSettings->getBool(showPreviewsKey, false);
    if (showPreviews) {
        previewCheckbox->setIcon(L"icons/checkbox_checked.vec");
        previewCheckbox->resetStyle<styles::TextColor>();
    } else {
        previewCheckbox->setIcon(L"icons/checkbox_unchecked.vec");
        previewCheckbox->setStyle<styles::TextColor, styles::ForegroundColor>(StyleLink<styles::ForegroundColor> {});
    }
    refresh();
}

void UpdateScreen::togglePreviewVersions()
{
    showPreviews = !showPreviews;
    installerSettings->setBool(showPreviewsKey, showPreviews);
    // Only the default choice, the newest stable release, gives way to the topmost row.
    if (showPreviews) {
        // For example, with rows 2.1 preview, 2.0 stable and 1.9, the default selection is 2.0.
        // Turning previews on clears it, so refresh finds nothing selected and falls back to the
        // topmost row, 2.1. If the user had picked 1.9, that selection stays.
        const auto stable = std::find_if(
            rows.begin(), rows.end(), [](const ptr<VersionItem>& row) { return !row->getRelease().preview; });
        if (stable != rows.end())
            (*stable)->setSelected(false);
    }
    updatePreviewCheckbox();
}

// Clears both lists and their parallel vectors, then recreates noPreviewsLabel as the first
// version-list child. It adds one row per release in repository order and one note block per row
// in the same order, so noteBlocks[i] describes rows[i]. No row is selected yet, and refresh picks
// the default.
void UpdateScreen::rebuildList()
{
    notesList->removeAllChildren();
    noteBlocks.clear();
    versionList->removeAllChildren();
    rows.clear();

    noPreviewsLabel = makePtr<Label>();
    noPreviewsLabel->setMarginLeft(50);
    noPreviewsLabel->setPaddingBottom(10);
    noPreviewsLabel->setStyles(largeHeadingTextStyle());
    noPreviewsLabel->setText(L"No previews available.");
    // Stays hidden until refresh finds previews shown but none present.
    noPreviewsLabel->setVisible(false, true);
    applyColorLevel(*noPreviewsLabel, readStyle<styles::DisabledColorMatrix>(), 0);
    versionList->addChild(noPreviewsLabel);

    for (const Release& release : repository->getReleases()) {
        const ptr<VersionItem> row = makePtr<VersionItem>();
        row->setRelease(release);
        // Selecting a row goes through onVersionSelected, which keeps the selection exclusive.
        row->selected().then(this, &UpdateScreen::onVersionSelected);
        rows.push_back(row);
        versionList->addChild(row);
    }
    for (const ptr<VersionItem>& row : rows) {
        const ptr<ReleaseInfoItem> block = makePtr<ReleaseInfoItem>();
        block->setRelease(row->getRelease());
        noteBlocks.push_back(block);
        notesList->addChild(block);
    }
    refresh();
}

// Clears every row and selects only the clicked one; refresh then derives the rest from that
// choice.
void UpdateScreen::onVersionSelected(VersionItem& clicked)
{
    for (const ptr<VersionItem>& row : rows)
        row->setSelected(false);
    clicked.setSelected(true);
    refresh();
}

// Takes the first non-preview release in the repository's order as the latest, and returns 0 when
// there is none.
std::uint32_t UpdateScreen::latestVersion() const
{
    // A catalogue of previews alone has no latest release.
    const std::vector<Release>& releases = repository->getReleases();
    const auto stable
        = std::find_if(releases.begin(), releases.end(), [](const Release& release) { return !release.preview; });
    return stable == releases.end() ? 0 : stable->version;
}

// Reads the selected row, or the last selected one if several are, and notes whether any preview
// exists. It then falls back to a default when needed and writes the final choice back into every
// row and note block. A Release left default has version 0, which means no choice.
void UpdateScreen::refresh()
{
    Release chosen;
    bool anyPreview = false;
    for (const ptr<VersionItem>& row : rows) {
        if (row->isSelected())
            chosen = row->getRelease();
        anyPreview = anyPreview || row->getRelease().preview;
    }
    if (noPreviewsLabel)
        noPreviewsLabel->setVisible(showPreviews && !anyPreview, true);

    const std::uint32_t installed = repository->getInstalledVersion();
    const std::uint32_t latest = latestVersion();

    // The fallback runs when no row is selected or the selected preview is now hidden. With
    // previews shown it takes the topmost row; otherwise it takes the first stable row. If there
    // is none, chosen stays at version 0. For example, with previews turned off while 2.1 preview
    // is selected, 2.0 stable becomes the choice.
    if ((chosen.version == 0 || (chosen.preview && !showPreviews)) && !rows.empty()) {
        if (showPreviews) {
            chosen = rows.front()->getRelease();
        } else {
            const auto stable = std::find_if(
                rows.begin(), rows.end(), [](const ptr<VersionItem>& row) { return !row->getRelease().preview; });
            if (stable != rows.end())
                chosen = (*stable)->getRelease();
        }
    }

    // Neither the installed release nor no release at all (previews alone, hidden) offers anything to do.
    buttonBar->setVisible(chosen.version != 0 && chosen.version != installed, true);
    // A chosen version below the installed one reads "Downgrade"; an equal version never shows
    // because the bar is hidden.
    actionButton->setText(chosen.version < installed ? L"Downgrade" : L"Update");

    std::wstring missing;
    // Joins the display names of the plugins missing from the chosen release with ", ", for
    // example "A, B". With no controller or no choice the list is empty and the warning text is
    // cleared.
    if (const ptr<SuperSoaker> owner = controller.lock(); owner && chosen.version != 0) {
        for (const ptr<Plugin>& plugin : owner->pluginsMissingFromRelease(chosen.version))
            missing += (missing.empty() ? L"" : L", ") + plugin->displayName;
    }
    missingProductsWarning->setText(missing.empty()
            ? std::wstring()
            : L"These products are not available in the selected release, and will be uninstalled:\n" + missing);
    versionNote->setText(installed < version2 && chosen.version >= version2 ? version2Note : L"");

    // Writing the selection back makes a fallback choice appear selected. Preview rows are visible
    // only while previews are shown.
    for (const ptr<VersionItem>& row : rows) {
        const Release& release = row->getRelease();
        row->setVisible(showPreviews || !release.preview, true);
        row->setSelected(release.version == chosen.version);
        std::wstring suffix;
        // With previews shown, an installed latest stable row reads " - Latest Stable -
        // Installed"; a preview row never gets a Latest suffix.
        if (release.preview)
            suffix = L" - Preview";
        else if (release.version == latest)
            suffix = showPreviews ? L" - Latest Stable" : L" - Latest";
        if (release.version == installed)
            suffix += L" - Installed";
        row->setSuffix(suffix);
    }
    // Depends on the parallel order set up by rebuildList. Only the chosen release's block is
    // scrolled into view and highlighted.
    for (std::size_t i = 0; i < noteBlocks.size(); ++i) {
        const ptr<ReleaseInfoItem>& block = noteBlocks[i];
        const Release& release = rows[i]->getRelease();
        block->setVisible(showPreviews || !release.preview, true);
        if (release.version != chosen.version) {
            block->setHighlighted(false);
        } else {
            notesScroller->ensureVisible(block, true, 0);
            block->setHighlighted(true);
        }
    }
}

// Acts on the row that refresh marked as selected. With no selected row, or with the controller
// gone, it does nothing.
void UpdateScreen::onActionButton()
{
    const auto selected
        = std::find_if(rows.begin(), rows.end(), [](const ptr<VersionItem>& row) { return row->isSelected(); });
    if (selected == rows.end())
        return;
    if (const ptr<SuperSoaker> owner = controller.lock())
        owner->switchRelease((*selected)->getRelease().version);
}

} // namespace vld
