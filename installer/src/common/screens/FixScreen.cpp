/*
 * Builds the troubleshooting screen from detected issues: an old data folder, unsupported old
 * bundle files, plugins in an inconsistent state and duplicate plugin copies, each with a short
 * explanation and an action button. Every action that removes something records the paths it tried
 * in attemptedPaths and then calls rebuild. rebuild clears the screen, runs issue detection again,
 * builds a fresh list and clears attemptedPaths afterwards, so an alert about leftover files
 * appears only on the rebuild right after an attempt. Repair instead passes the inconsistent
 * plugins to the controller, if it still exists. During startup a Continue button fires done with
 * this screen.
 */
#include "common/screens/FixScreen.h"

#include "common/app/SuperSoaker.h"
#include "common/channel/PathRemoval.h"
#include "common/data/DataFolderPreparation.h"
#include "common/engine/CatalogueNames.h"
#include "common/platform/Shell.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/EdgeScrollbar.h"
#include "common/screens/InstallerStyles.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/ui/GridContainer.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/Scroller.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextButton.h"

#include <algorithm>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// The former bundle's page, where its own installer is offered.
const std::wstring oldBundlePage = std::wstring(builtInWebBaseUrl) + L"plenarch";

ptr<Label> addTitle(VListContainer& list, const std::wstring& text)
{
    const ptr<Label> title = list.addChild(makePtr<Label>());
    title->setStyles(titleTextStyle());
    title->setPadding(70, 65, 20, 65);
    title->setText(text);
    return title;
}

ptr<Label> addText(VListContainer& list, const std::wstring& text)
{
    const ptr<Label> label = list.addChild(makePtr<Label>());
    label->setHorizontalAlignment(Alignment::fill);
    label->setPadding(20, 65, 10, 65);
    label->setTextAlignment(Alignment::start);
    label->setWrapMode(WrapMode::wrap);
    label->setText(text);
    return label;
}

ptr<TextButton> makeButton(const std::wstring& caption)
{
    const ptr<TextButton> button = makePtr<TextButton>();
    button->setStyles(primaryButtonStyle());
    button->setHorizontalAlignment(Alignment::start);
    button->setVerticalAlignment(Alignment::start);
    button->setPaddingLeft(20);
    button->setPaddingRight(20);
    button->setFixedHeight(36);
    button->setText(caption);
    return button;
}

// Wraps the child in a full-width box that carries the page's side padding, so the child keeps its
// own alignment inside. Returns the child, not the box.
template <class T> ptr<T> addBox(VListContainer& list, ptr<T> child)
{
    const ptr<UIComponent> box = list.addChild(makePtr<UIComponent>());
    box->setHorizontalAlignment(Alignment::fill);
    box->setPadding(20, 65, 10, 65);
    return box->addChild(std::move(child));
}

// A full-width warning strip in the alert colour with white text, placed in a padded box like the
// buttons.
void addAlert(VListContainer& list)
{
    const ptr<Label> alert = addBox(list, makePtr<Label>());
    alert->setHorizontalAlignment(Alignment::fill);
    alert->setPadding(2, 5, 2, 5);
    alert->setTextAlignment(Alignment::start);
    alert->setWrapMode(WrapMode::wrap);
    alert->setBackgroundColor(StyleLink<styles::AlertColor> {});
    alert->setStyle<styles::TextColor>(0xffffffff);
    alert->setText(L"There seems to have been a problem cleaning up and some files still remain.");
}

ptr<GridContainer> addFolderGrid(VListContainer& list)
{
    // Two columns, button then folder link. Column 1 stretches, so long paths wrap beside a button
    // of natural width.
    const ptr<GridContainer> grid = list.addChild(makePtr<GridContainer>(1));
    grid->setHorizontalAlignment(Alignment::fill);
    grid->setPadding(20, 65, 10, 65);
    grid->setColumnCount(2);
    grid->setStretchColumn(1);
    grid->setColumnSpacing(20);
    grid->setRowSpacing(10);
    return grid;
}

// The folder as its name reads, opened in the file manager on a press.
ptr<UIComponent> makeFolderLink(const fs::path& folder)
{
    const ptr<UIComponent> link = makePtr<UIComponent>();
    link->setHorizontalAlignment(Alignment::fill);
    link->setVerticalAlignment(Alignment::center);
    link->setStyle<styles::TextUnderline>(true);
    link->setStyle<styles::MouseCursor>(MouseCursor::getSystemCursor(SystemMouseCursor::hand));
    // The link is made hit-testable so that its own button-down handler receives presses.
    link->setHitTestable(true);
    const ptr<Label> name = link->addChild(makePtr<Label>());
    name->setStyles(headingTextStyle());
    name->setHorizontalAlignment(Alignment::fill);
    name->setTextAlignment(Alignment::start);
    name->setWrapMode(WrapMode::wrap);
    name->setMarkupEnabled(false);
    name->setText(pathText(folder));
    // The link owns this handler, and the handler copies the folder, so it opens that path for as
    // long as the link exists.
    link->mouseEventSlot(MouseEventType::buttonDown, EventPhase::targetAndBubbling).then(link, [folder] {
        openFolderInShell(folder);
    });
    return link;
}

} // namespace

FixScreen::FixScreen(weakPtr<SuperSoaker> controller, ptr<PluginRepository> repository,
    ptr<CommandClient> commandClient, ptr<Configuration> configuration, ptr<DataLoader> dataLoader, bool duringStartup)
    : controller(std::move(controller))
    , repository(std::move(repository))
    , commandClient(std::move(commandClient))
    , configuration(std::move(configuration))
    , dataLoader(std::move(dataLoader))
    , duringStartup(duringStartup)
{
    setBackgroundColor(0xff222222);
    rebuild();
}

FixScreen::~FixScreen() = default;

void FixScreen::rebuild()
{
    // Everything is torn down and built again, so each rebuild shows only what the latest
    // detection and attempts produce.
    removeAllChildren();
    detectIssues(repository, commandClient, configuration, dataLoader, false, true);

    const ptr<VListContainer> page = makePtr<VListContainer>();
    page->setMargin(0);
    const ptr<Scroller> scroller = page->addChild(makePtr<Scroller>(Orientation::vertical));
    scroller->setMargin(0);
    scroller->getContent()->setHorizontalAlignment(Alignment::fill);
    issueList = scroller->getContent()->addChild(makePtr<VListContainer>());
    buildIssueList(*issueList);
    addEdgeScrollbar(scroller);

    // A bar exists only during startup, and its Continue button is the way on; elsewhere the
    // screen has no bar.
    if (duringStartup) {
        const ptr<ButtonBar> bar = page->addChild(makePtr<ButtonBar>());
        bar->setHorizontalAlignment(Alignment::fill);
        const ptr<TextButton> continueButton = bar->addButton(true);
        continueButton->setText(L"Continue");
        continueButton->clicked.then(sharedFromRaw(this), [this] { onDone.emit(*this); });
    }
    addChild(page);
    // Cleared after the list is built, so an alert reflects only the attempt that triggered this
    // rebuild.
    attemptedPaths.clear();
}

void FixScreen::buildIssueList(VListContainer& list)
{
    list.setHorizontalAlignment(Alignment::fill);
    // With no old folder, no unsupported system and all three lists empty, only the all-clear text
    // is shown.
    if (!oldDataFolderExists() && !isSystemUnsupported() && duplicateFiles.empty() && oldBundleFiles.empty()
        && inconsistentPlugins.empty()) {
        attemptedPaths.clear();
        addTitle(list, L"No issues found.");
        addText(list, L"There may be more problems in the world, but none this installer could detect.");
        return;
    }
    addTitle(list, L"Potential issues found.");

    if (oldDataFolderExists()) {
        addText(list,
            L"Old Vostrelind data files was found. Unless something has been manually put there, it's safe to "
            L"remove.\nClick 'Delete' to delete the folder below, or click the folder to inspect the contents.");
        // The old data folder goes to the recycle bin rather than being deleted outright.
        addFolderRow(*addFolderGrid(list), L"Delete", oldDataFolderPath(), &FixScreen::trashFolder);
    }

    if (!oldBundleFiles.empty()) {
        // The page address sits inside markup, so this label keeps markup on, and its link click
        // opens the same page.
        const ptr<Label> text = addText(list,
            L"The version of Plenarch currently installed is no longer supported. It is still possible to use "
            L"Plenarch, but you will need to install it using a separate installer.\nVisit [c=url|"
                + oldBundlePage
                + L"] for downloads and more information.\nClick 'Uninstall' to automatically remove old Plenarch "
                  L"files.");
        text->linkClicked.then(text, [] { shellOpen(oldBundlePage); });
        // E.g. after Uninstall, any file from that attempt that is still listed brings up the
        // alert on the next rebuild.
        if (anyAttempted(oldBundleFiles))
            addAlert(list);
        addBox(list, makeButton(L"Uninstall old Plenarch files"))->clicked.then(this, &FixScreen::removeOldBundleFiles);
    }

    if (!inconsistentPlugins.empty()) {
        addText(list,
            L"Some plugins seem to be in an inconsistent state.\nClick 'Repair' to try to reinstall any missing "
            L"files.");
        const ptr<VListContainer> missing = list.addChild(makePtr<VListContainer>());
        missing->setHorizontalAlignment(Alignment::fill);
        missing->setPadding(10, 65, 10, 65);
        missing->setSpacing(5);
        // One line per missing-file text, each prefixed with a dash; markup is off so the text
        // shows literally.
        for (const std::wstring& text : missingFileTexts) {
            const ptr<Label> line = missing->addChild(makePtr<Label>());
            line->setHorizontalAlignment(Alignment::fill);
            line->setTextAlignment(Alignment::start);
            line->setWrapMode(WrapMode::wrap);
            line->setMarkupEnabled(false);
            line->setText(L"\u2014 " + text);
        }
        const ptr<TextButton> repairButton = missing->addChild(makeButton(L"Repair"));
        repairButton->setMarginTop(15);
        repairButton->clicked.then(this, &FixScreen::repair);
    }

    if (!duplicateFiles.empty()) {
        addText(list,
            L"Duplicate plugin installations have been found in folders other than those specified in the "
            L"configuration screen.\nWhile this is not necessarily a problem, it might confuse your DAW.\nClick "
            L"'Clean' to automatically remove detected Vostrelind plugins from the folders below, or click the "
            L"folder to inspect the contents.");
        if (anyAttempted(duplicateFiles))
            addAlert(list);
        // Duplicates are grouped by parent folder, each folder once and in path order, with one
        // Clean row per folder.
        const std::set<fs::path> folders = [] {
            std::set<fs::path> parents;
            for (const fs::path& file : duplicateFiles)
                parents.insert(file.parent_path());
            return parents;
        }();
        const ptr<GridContainer> grid = addFolderGrid(list);
        for (const fs::path& folder : folders)
            addFolderRow(*grid, L"Clean", folder, &FixScreen::cleanFolder);
    }
}

void FixScreen::addFolderRow(
    UIComponent& grid, const std::wstring& caption, const fs::path& folder, void (FixScreen::*action)(const fs::path&))
{
    // Each button calls the given member with its own folder; the screen is passed as the slot's
    // owner.
    grid.addChild(makeButton(caption))->clicked.then(sharedFromRaw(this), [this, action, folder] {
        (this->*action)(folder);
    });
    grid.addChild(makeFolderLink(folder));
}

bool FixScreen::anyAttempted(const std::vector<fs::path>& files) const
{
    return std::any_of(
        files.begin(), files.end(), [this](const fs::path& file) { return attemptedPaths.contains(file); });
}

void FixScreen::trashFolder(const fs::path& path)
{
    // A failure is only logged. The screen is rebuilt either way, so a folder that is still found
    // stays listed.
    if (!moveToRecycleBin(path))
        logWarningLine(L"Could not trash '", path, L"'");
    rebuild();
}

void FixScreen::removeOldBundleFiles()
{
    // Iterates over a copy, so the loop does not depend on the member list staying unchanged while
    // paths are removed.
    for (const fs::path& file : std::vector<fs::path>(oldBundleFiles)) {
        attemptedPaths.insert(file);
        // Removal goes through the command client; a failure is logged and the next file is still
        // tried.
        if (const std::optional<Error> error = removePath(*commandClient, file))
            logWarningLine(L"Could not remove '", file, L"': ", error->toString());
    }
    rebuild();
}

void FixScreen::cleanFolder(const fs::path& folder)
{
    for (const fs::path& file : std::vector<fs::path>(duplicateFiles)) {
        // Only duplicates whose parent is exactly this folder are touched.
        if (file.parent_path() != folder)
            continue;
        // Only a copy named directly in the folder goes; the scan lists no other.
        if (folder.lexically_normal() != folder || !isPlainPathElement(pathText(file.filename()))) {
            logWarningLine(L"Not cleaning '", file, L"': it does not lie directly in '", folder, L"'");
            continue;
        }
        // Recorded before removal, so a failed attempt still raises the alert if the file is found
        // again.
        attemptedPaths.insert(file);
        if (const std::optional<Error> error = removePath(*commandClient, file))
            logWarningLine(L"Could not clean '", file, L"': ", error->toString());
    }
    rebuild();
}

void FixScreen::repair()
{
    // If the controller is gone, nothing happens; this method does not rebuild the screen.
    if (const ptr<SuperSoaker> owner = controller.lock())
        owner->installPlugins(inconsistentPlugins);
}

} // namespace vld
