/*
 * Builds the scrollable product list, the warning block and the button bar once, then keeps them
 * in step with the controller's mode and the repository. reloadPlugins rebuilds the rows each time
 * the repository signals loaded. Changes of mode, installed state, task list and selection all
 * lead to updateSummary, which first sets each row's selectable state and fade levels (updateRows)
 * and then the visible parts and texts (updateParts). While the executor has tasks, animate
 * requests frames and shows the first task's description; once the list is empty in Progress, the
 * controller is moved to Done. The action button queues tasks in catalogue order, clears the
 * selection and switches mode.
 */
#include "common/screens/MainScreen.h"

#include "common/app/SuperSoaker.h"
#include "common/channel/CommandClient.h"
#include "common/engine/Configuration.h"
#include "common/engine/PluginRepository.h"
#include "common/engine/RightsFirst.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/EdgeScrollbar.h"
#include "common/screens/PlugContainerWrapper.h"
#include "common/screens/PluginItem.h"
#include "common/screens/UsageTestContainer.h"
#include "common/system/ErrorHandler.h"
#include "common/system/InstallerTask.h"
#include "common/system/TaskExecutor.h"
#include "common/system/TextHelpers.h"
#include "common/ui/GridContainer.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/Scroller.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"

#include <algorithm>

namespace vld {

namespace {

// Products with this format get an entry in rows but are placed in no group. startUninstall counts
// them as already chosen when it decides whether to remove the engine.
constexpr const wchar_t* engineFormat = L"tessaline";

ptr<TextButton> makeLinkButton(const std::wstring& text)
{
    const ptr<TextButton> button = makePtr<TextButton>();
    button->setText(text);
    button->setStyle<styles::TextUnderline>(true);
    return button;
}

// True when at least one enabled format setting names a format the plugin has. With no settings,
// or none enabled, no product can be chosen for installation.
bool offersEnabledFormat(const Plugin& plugin, const Configuration& configuration)
{
    return std::any_of(configuration.formatSettings.begin(), configuration.formatSettings.end(),
        [&plugin](const FormatSetting& row) { return row.enabled && plugin.hasFormat(row.name); });
}

// For example, 3 with the install texts gives "3 products selected for installation.", and 0 gives
// the idle prompt.
std::wstring summary(std::size_t count, const wchar_t* idle, const wchar_t* counted)
{
    return count == 0 ? std::wstring(idle) : std::to_wstring(count) + counted;
}

} // namespace

MainScreen::MainScreen(const ptr<SuperSoaker>& controller, ptr<CommandClient> commandClient,
    ptr<Configuration> configuration, ptr<PluginRepository> repository, ptr<TaskExecutor> executor,
    ptr<DataLoader> dataLoader, ptr<UsageTester> usageTester, ptr<ErrorHandler> errorHandler)
    : controller(controller)
    , commandClient(std::move(commandClient))
    , configuration(std::move(configuration))
    , repository(std::move(repository))
    , executor(std::move(executor))
    , dataLoader(std::move(dataLoader))
    , usageTester(std::move(usageTester))
    , errorHandler(std::move(errorHandler))
{
    setBackgroundColor(0xff222222);
    const ptr<VListContainer> page = addChild(makePtr<VListContainer>());
    page->setMargin(0);

    scroller = makePtr<Scroller>(Orientation::vertical);
    scroller->setMargin(0);
    scroller->getContent()->setMarginLeftRight(0, 0);
    const ptr<UIComponent> column = makePtr<UIComponent>();
    column->setHorizontalAlignment(Alignment::fill);
    buildColumn(column);
    scroller->getContent()->addChild(column);
    addEdgeScrollbar(scroller);
    page->addChild(scroller);

    // Starts suppressed; updateParts lifts the suppression only while the user is choosing
    // products.
    warningBlock = page->addChild(makePtr<UsageTestContainer>(this->usageTester));
    warningBlock->setHorizontalAlignment(Alignment::fill);
    warningBlock->setSuppressed(true);

    // Must be built before the first updateSummary below, because updateParts dereferences
    // buttonBar, actionButton and cancelButton.
    buildButtonBar();
    page->addChild(buttonBar);

    // Connected before the first reload, so a load that finishes later rebuilds the rows.
    // reloadPlugins also calls updateSummary itself.
    this->repository->loaded.then(this, &MainScreen::reloadPlugins);
    reloadPlugins();
    controller->modeChanged().then(this, &MainScreen::updateSummary);
    updateSummary();
}

MainScreen::~MainScreen() = default;

void MainScreen::buildColumn(const ptr<UIComponent>& column)
{
    const ptr<HListContainer> header = column->addChild(makePtr<HListContainer>());
    header->setMarginRight(30);
    header->setMarginTop(20);

    // Collapsed until updateParts shows it for a mode in which products can be chosen.
    selectionHeader = header->addChild(makePtr<HListContainer>());
    selectionHeader->setSpacing(15);
    selectionHeader->setVerticalAlignment(Alignment::center);
    selectionHeader->addChild(makePtr<Label>())->setText(L"Select:");
    selectionHeader->addChild(makeLinkButton(L"All available"))->clicked.then(this, &MainScreen::selectAllAvailable);
    selectionHeader->addChild(makeLinkButton(L"None"))->clicked.then(this, &MainScreen::clearSelection);
    selectionHeader->setVisibility(Visibility::collapsed);

    removalButton = header->addChild(makePtr<TextButton>());
    removalButton->setMarginLeft(50);
    removalButton->setText(L"Uninstall");
    removalButton->setIcon(L"icons/trashcan.svg");
    removalButton->clicked.then(this, &MainScreen::showRemovalMode);

    const ptr<HListContainer> groups = column->addChild(makePtr<HListContainer>());
    groups->setHorizontalAlignment(Alignment::fill);
    groups->setMargin(60, 50, 60, 30);
    groups->setSpacing(20);
    // With a fixed width of 350 and cells of 350, fitColumns gives floor(350 / 350) = 1, so
    // premium rows stand in a single column.
    premiumGroup = groups->addChild(makePtr<PlugContainerWrapper>(L"Premium Plugins", 20));
    premiumGroup->setFixedWidth(350);
    premiumGroup->setCellWidth(350);
    groundkitGroup = groups->addChild(makePtr<PlugContainerWrapper>(L"Groundkit", 20));
    groundkitGroup->setHorizontalAlignment(Alignment::fill);
    banksGroup = groups->addChild(makePtr<PlugContainerWrapper>(L"Content Banks", 20));
    banksGroup->setHorizontalAlignment(Alignment::fill);
}

void MainScreen::buildButtonBar()
{
    buttonBar = makePtr<ButtonBar>();
    buttonBar->setHorizontalAlignment(Alignment::fill);

    cancelButton = buttonBar->addButton(false);
    cancelButton->setText(L"Cancel");
    cancelButton->clicked.then(this, &MainScreen::onCancel);
    cancelButton->setVisibility(Visibility::collapsed);

    actionButton = buttonBar->addButton(true);
    actionButton->setText(L"Install");
    actionButton->clicked.then(this, &MainScreen::onActionButton);
    actionButton->setVisibility(Visibility::collapsed);
}

void MainScreen::reloadPlugins()
{
    // Remembered by id because the selection is keyed by Plugin pointer and the rows are rebuilt
    // below. Matching by id keeps a product checked even when its new Plugin object differs from
    // the old one.
    std::set<std::wstring> selectedIds;
    for (const ptr<Plugin>& plugin : selection)
        selectedIds.insert(plugin->id);
    selection.clear();

    // removePluginItem erases the row it finds, so each pass shrinks rows by one. It also cuts the
    // old product's signals to this screen.
    while (!rows.empty()) {
        // A copy: the row that holds the product goes first.
        const ptr<Plugin> plugin = rows.back()->getPlugin();
        removePluginItem(plugin);
    }
    // Rows are appended in repository order, which is the catalogue order that actions rely on.
    for (const ptr<Plugin>& plugin : repository->getPlugins())
        addPluginItem(plugin);

    // A checked row stands for its product: the new rows take over the
    // selection of the old ones, so an action never touches a product whose
    // row does not show it checked.
    for (const ptr<PluginItem>& row : rows) {
        if (selectedIds.contains(row->getPlugin()->id))
            setSelected(*row, true);
    }
    // Runs first so that updateRows gives each new row its selectable state for the current mode.
    // Only then can the pass below tell which carried-over checks must be dropped.
    updateSummary();
    bool dropped = false;
    for (const ptr<PluginItem>& row : rows) {
        if (row->isChecked() && !row->isSelectable()) {
            setSelected(*row, false);
            dropped = true;
        }
    }
    // A second refresh brings the count and the action button's enabled state in line with the
    // dropped checks.
    if (dropped)
        updateSummary();
}

void MainScreen::addPluginItem(const ptr<Plugin>& plugin)
{
    const ptr<PluginItem> row = makePtr<PluginItem>(plugin, repository);
    row->setHorizontalAlignment(Alignment::fill);
    row->selectRequested.then(this, &MainScreen::togglePlugin);
    rows.push_back(row);

    // Engine rows stay out of every grid. Having no parent, they are then skipped by updateRows.
    if (!plugin->hasFormat(engineFormat)) {
        GridContainer& grid = *groupFor(*row).getGrid();
        const std::vector<ptr<UIComponent>>& placed = grid.getChildren();
        // Natural order by name; a new row goes before the rows of an equal name.
        const auto at = std::partition_point(placed.begin(), placed.end(), [&plugin](const ptr<UIComponent>& child) {
            const auto& other = static_cast<const PluginItem&>(*child);
            return naturalCompare(other.getPlugin()->displayName, plugin->displayName) < 0;
        });
        grid.insertChild(static_cast<int>(at - placed.begin()), row);
    }

    // These connections are undone in removePluginItem, so rows that have been replaced stop
    // triggering refreshes.
    plugin->installedChanged.then(this, &MainScreen::updateSummary);
    plugin->taskListChanged.then(this, &MainScreen::updateSummary);
}

void MainScreen::removePluginItem(const ptr<Plugin>& plugin)
{
    const auto found = std::find_if(
        rows.begin(), rows.end(), [&plugin](const ptr<PluginItem>& row) { return row->getPlugin() == plugin; });
    if (found != rows.end()) {
        const ptr<PluginItem> row = *found;
        // Disconnected before the row leaves the tree, so a row that is no longer shown cannot
        // change the selection.
        row->selectRequested.disconnect(sharedFromRaw(this));
        row->removeFromParent();
        rows.erase(found);
    }
    // Runs even when no row was found, so a product's signals never stay connected to this screen.
    plugin->installedChanged.disconnect(sharedFromRaw(this));
    plugin->taskListChanged.disconnect(sharedFromRaw(this));
}

PlugContainerWrapper& MainScreen::groupFor(const PluginItem& row) const
{
    // A menu picture wins over the bank format: a bank with a picture goes to the premium group.
    if (row.hasMenuPicture())
        return *premiumGroup;
    return row.isBank() ? *banksGroup : *groundkitGroup;
}

void MainScreen::updateSummary()
{
    const ptr<SuperSoaker> owner = controller.lock();
    // Once the controller is gone there is no mode to follow, so nothing changes.
    if (!owner)
        return;
    const InstallerMode mode = owner->getMode();
    bool anySelectable = false;
    bool anyInstalled = false;
    updateRows(mode, anySelectable, anyInstalled);
    updateParts(mode, anySelectable, anyInstalled);

    // While tasks remain, a frame keeps animate polling, and animate calls back here once the list
    // empties. showFinished does nothing unless the controller reports Done by then.
    if (!executor->getTasks().empty()) {
        requestAnimationFrame();
    } else if (mode == InstallerMode::Progress) {
        owner->showScreen(InstallerMode::Done);
        if (!owner->isErrorDialogOpen())
            showFinished(L"Done!");
    }
}

void MainScreen::updateRows(InstallerMode mode, bool& anySelectable, bool& anyInstalled)
{
    for (const ptr<PluginItem>& row : rows) {
        // Unplaced engine rows count neither as selectable nor as installed.
        if (!row->getParent())
            continue;
        row->setVisible(true, true);
        const Plugin& plugin = *row->getPlugin();
        const bool installed = plugin.isInstalled();
        bool selectable = false;
        float checkedLevel = 1.0f;
        float uncheckedLevel = installed ? 1.0f : 0.0f;
        // Levels by mode: in Install an unchecked product that is not installed is dimmed to 0.35.
        // In Uninstall a checked product dims to 0.35 and one that is not installed gets -0.35,
        // which PluginItem uses to hide its free badge. In other modes nothing is selectable, and
        // products that are not installed sit at 0.
        if (mode == InstallerMode::Install) {
            selectable = offersEnabledFormat(plugin, *configuration) && plugin.canInstall(repository);
            uncheckedLevel = installed ? 1.0f : 0.35f;
        } else if (mode == InstallerMode::Uninstall) {
            selectable = installed;
            checkedLevel = 0.35f;
            uncheckedLevel = installed ? 1.0f : -0.35f;
        }
        row->setSelectable(selectable);
        row->setCheckedLevel(checkedLevel);
        row->setUncheckedLevel(uncheckedLevel);
        anySelectable = anySelectable || selectable;
        anyInstalled = anyInstalled || installed;
    }
}

void MainScreen::updateParts(InstallerMode mode, bool anySelectable, bool anyInstalled)
{
    // For every other mode the whole screen collapses.
    const bool listMode = mode == InstallerMode::Done || mode == InstallerMode::Install
        || mode == InstallerMode::Uninstall || mode == InstallerMode::Progress;
    const bool installing = mode == InstallerMode::Install;
    // Uninstall always counts as choosing; Install counts only when at least one row can be
    // selected.
    const bool choosing = mode == InstallerMode::Uninstall || (installing && anySelectable);
    setVisible(listMode, true);
    warningBlock->setSuppressed(!choosing);
    removalButton->setVisible(installing || mode == InstallerMode::Uninstall, false);
    // Shown in Install and Uninstall, but enabled only in Install when something is installed.
    removalButton->setEnabled(installing && anyInstalled);
    buttonBar->setVisible(choosing || mode == InstallerMode::Progress, true);
    // With nothing to choose the header, the buttons and the text stay as they were.
    if (installing && !anySelectable)
        return;

    selectionHeader->setVisible(choosing, false);
    actionButton->setVisible(choosing, true);
    // Only in Uninstall, since onCancel returns to Install.
    cancelButton->setVisible(choosing && !installing, true);
    if (choosing) {
        actionButton->setText(installing ? L"Install" : L"Uninstall");
        actionButton->setEnabled(!selection.empty());
        buttonBar->setText(installing
                ? summary(selection.size(), L"Select products to install.", L" products selected for installation.")
                : summary(
                    selection.size(), L"Select products to uninstall.", L" products selected for uninstallation."));
    } else if (mode != InstallerMode::Progress) {
        buttonBar->setText(L"");
    }
}

void MainScreen::showFinished(const std::wstring& text)
{
    const ptr<SuperSoaker> owner = controller.lock();
    // Outside Done, for example when the controller was still switching, the bar is left as
    // updateParts set it.
    if (!owner || owner->getMode() != InstallerMode::Done)
        return;
    actionButton->setText(L"Sweet!");
    actionButton->setEnabled(true);
    actionButton->setVisible(true, true);
    cancelButton->setVisible(false, true);
    buttonBar->setText(text);
    buttonBar->setVisible(true, true);
}

void MainScreen::animate()
{
    UIComponent::animate();
    std::wstring text;
    const std::vector<ptr<InstallerTask>>& tasks = executor->getTasks();
    if (tasks.empty()) {
        // May move the controller from Progress to Done and show the closing message.
        updateSummary();
    } else {
        requestAnimationFrame();
        text = tasks.front()->getDescription();
    }
    // Also reached when the first task's description is empty, which turns the busy state off.
    if (text.empty()) {
        buttonBar->setBusy(false);
        return;
    }
    buttonBar->setText(text);
    buttonBar->setBusy(true);
}

void MainScreen::onActionButton()
{
    const ptr<SuperSoaker> owner = controller.lock();
    if (!owner)
        return;
    // Called before any task is queued below.
    commandClient->dropExitedHelper();
    // Any mode other than Install or Uninstall leads back to Install; this is how "Sweet!" in Done
    // returns to the list.
    InstallerMode next = InstallerMode::Install;
    if (owner->getMode() == InstallerMode::Uninstall) {
        startUninstall(*owner);
        next = InstallerMode::Progress;
    } else if (owner->getMode() == InstallerMode::Install) {
        if (!startInstall(*owner))
            return;
        next = InstallerMode::Progress;
    }
    // Cleared only after start*, which still reads the selection.
    clearSelection();
    owner->showScreen(next);
}

void MainScreen::startUninstall(SuperSoaker& owner)
{
    const std::vector<ptr<Plugin>> chosen = selectedInCatalogueOrder();
    for (const ptr<Plugin>& plugin : chosen)
        plugin->uninstall(executor, commandClient);
    // Removing the last installed products removes the engine too, after them.
    const std::vector<ptr<Plugin>>& plugins = repository->getPlugins();
    // True when no installed non-engine product would be left afterwards. For example, with three
    // installed products all checked, the engine removal is queued after their three removals.
    const bool allChosen = std::all_of(plugins.begin(), plugins.end(), [this](const ptr<Plugin>& plugin) {
        return plugin->hasFormat(engineFormat) || !plugin->isInstalled() || selection.contains(plugin);
    });
    if (allChosen)
        owner.uninstallEngine();
}

bool MainScreen::startInstall(SuperSoaker& owner)
{
    const std::uint32_t installedVersion = repository->getInstalledVersion();
    std::uint32_t version = installedVersion;
    // An installed version of 0 means there is no engine yet; the newest release in the catalogue
    // then supplies the version.
    if (version == 0) {
        const Release* latest = repository->findLatestRelease();
        if (!latest) {
            errorHandler->reportError(
                Severity::Recoverable, Error(L"The catalogue offers no release to install the engine from."));
            return false;
        }
        version = latest->version;
    }
    // All installs share one step list. submitHeldBack is called once, after every install has
    // been added.
    const auto steps = makePtr<RightsFirst>(executor, commandClient);
    // With a new engine, the engine comes first, then each already installed product at the new
    // version, and then the selected ones. With an existing engine, only the selected products are
    // installed, at its version.
    if (installedVersion == 0) {
        owner.installEngine(version, steps);
        // The installed products follow the new engine.
        for (const ptr<Plugin>& plugin : repository->getPlugins()) {
            if (plugin->isInstalled())
                plugin->install(version, steps, repository, commandClient, dataLoader, errorHandler);
        }
    }
    for (const ptr<Plugin>& plugin : selectedInCatalogueOrder())
        plugin->install(version, steps, repository, commandClient, dataLoader, errorHandler);
    steps->submitHeldBack();
    return true;
}

std::vector<ptr<Plugin>> MainScreen::selectedInCatalogueOrder() const
{
    std::vector<ptr<Plugin>> chosen;
    // Walks rows rather than the pointer-ordered set, so the result follows catalogue order.
    for (const ptr<PluginItem>& row : rows) {
        if (selection.contains(row->getPlugin()))
            chosen.push_back(row->getPlugin());
    }
    return chosen;
}

void MainScreen::onCancel()
{
    clearSelection();
    if (const ptr<SuperSoaker> owner = controller.lock())
        owner->showScreen(InstallerMode::Install);
}

void MainScreen::showRemovalMode()
{
    if (const ptr<SuperSoaker> owner = controller.lock())
        owner->showScreen(InstallerMode::Uninstall);
}

void MainScreen::togglePlugin(PluginItem& row)
{
    // Flips membership. updateSummary then refreshes the count and the action button.
    setSelected(row, !selection.contains(row.getPlugin()));
    updateSummary();
}

void MainScreen::selectAllAvailable()
{
    // Rows that are already checked stay checked; rows that cannot be selected are left alone.
    for (const ptr<PluginItem>& row : rows) {
        if (row->isSelectable())
            setSelected(*row, true);
    }
    updateSummary();
}

void MainScreen::clearSelection()
{
    // Unchecks every row, engine rows included, instead of only the rows in the selection.
    for (const ptr<PluginItem>& row : rows)
        row->setChecked(false);
    selection.clear();
    updateSummary();
}

void MainScreen::setSelected(PluginItem& row, bool selected)
{
    // Keeps the selection set and the row's check in step for this row.
    if (selected)
        selection.insert(row.getPlugin());
    else
        selection.erase(row.getPlugin());
    row.setChecked(selected);
}

} // namespace vld
