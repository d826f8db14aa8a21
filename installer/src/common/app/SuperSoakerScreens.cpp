// The screen modes and what the screens ask the controller to do.

#include "common/app/SuperSoaker.h"

#include "common/engine/Configuration.h"
#include "common/engine/PluginRepository.h"
#include "common/engine/RightsFirst.h"
#include "common/screens/ConfigurationScreen.h"
#include "common/screens/DiagScreen.h"
#include "common/screens/EulaScreen.h"
#include "common/screens/FixScreen.h"
#include "common/screens/MainScreen.h"
#include "common/screens/TopBar.h"
#include "common/screens/UninstallScreen.h"
#include "common/screens/UpdateScreen.h"
#include "common/screens/UserScreen.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <exception>

namespace vld {

namespace {

// Folders are compared as paths, element by element, not as text.
bool sameFolder(const std::wstring& a, const std::wstring& b)
{
    // Equal when the boost paths compare equal, so different spellings of the same folder that
    // boost treats as equal do not count as a change.
    return boost::filesystem::path(a) == boost::filesystem::path(b);
}

// Whether a row of the new configuration differs from the first row of the
// old one with its id, in its folder or in being enabled.
bool formatsChanged(const Configuration& previous, const Configuration& next)
{
    // Only ids present in both configurations count; added or removed rows never make this true.
    // Example: old {A, folder X, on} and new {A, X, off} give true, while new rows {A, X, on} plus
    // {B, Y, on} give false.
    return std::any_of(next.formatSettings.begin(), next.formatSettings.end(), [&](const FormatSetting& row) {
        const FormatSetting* old = previous.findFormat(row.id);
        return old && (!sameFolder(old->folder, row.folder) || old->enabled != row.enabled);
    });
}

} // namespace

// Nothing happens for an absent screen or for the screen of the mode being shown. Otherwise the
// screen leaves the window now and is moved into retiredScreens. The drop may run inside that
// screen's own event, so it is not released here.
template <class Screen>
void SuperSoaker::dropScreen(ptr<Screen>& screen, InstallerMode screenMode, InstallerMode shownMode)
{
    if (!screen || screenMode == shownMode)
        return;
    screen->removeFromParent();
    retiredScreens.push_back(std::move(screen));
    retireTimer.start(0, false);
}

// Runs from the zero-delay retire timer, after the events that dropped the screens have returned;
// clearing gives up the controller's hold on them.
void SuperSoaker::releaseRetiredScreens()
{
    retiredScreens.clear();
}

// The drops come before the mode test, so asking for the current mode still removes screens of
// other modes.
void SuperSoaker::showScreen(InstallerMode mode)
{
    dropScreen(userScreen, InstallerMode::User, mode);
    dropScreen(configurationScreen, InstallerMode::Settings, mode);
    dropScreen(eulaScreen, InstallerMode::Eula, mode);
    dropScreen(diagScreen, InstallerMode::Diagnostics, mode);
    dropScreen(fixScreen, InstallerMode::Fix, mode);
    dropScreen(updateScreen, InstallerMode::Update, mode);
    if (mode == currentMode)
        return;
    const InstallerMode previous = currentMode;
    currentMode = mode;
    // currentMode is already set, so getMode() inside a listener returns the new mode.
    onModeChanged.emit(mode);
    if (mainScreen)
        mainScreen->clearSelection();
    // What the finished operations left behind decides the top bar's warning.
    if (previous == InstallerMode::Progress) {
        // Runs only when leaving Progress, so the check sees what the finished installs and
        // removals left behind.
        FixScreen::detectIssues(repository, commandClient, configuration, dataLoader, true, true);
        topBar->refresh();
    }
}

void SuperSoaker::addScreen(const ptr<UIComponent>& screen)
{
    screen->setMargin(0);
    content->addChild(screen);
}

// An existing screen is returned with no mode change. Otherwise showScreen runs first, so the
// screens of other modes are dropped before the new one is added. The same pattern holds in each
// show method below.
ptr<UserScreen> SuperSoaker::showUserScreen()
{
    if (userScreen)
        return userScreen;
    showScreen(InstallerMode::User);
    const ptr<UserScreen> screen = makePtr<UserScreen>(affiliateManager, repository, serverApi, session, errorHandler);
    screen->done().then(this, &SuperSoaker::goToMain);
    userScreen = screen;
    addScreen(screen);
    return screen;
}

ptr<ConfigurationScreen> SuperSoaker::showConfigurationScreen(bool firstRun)
{
    if (configurationScreen)
        return configurationScreen;
    showScreen(InstallerMode::Settings);
    // The screen gets a copy of the configuration. firstRun picks what done does: a plain store,
    // or a store followed by moving the installed products.
    const ptr<ConfigurationScreen> screen = makePtr<ConfigurationScreen>(sharedFromRaw(this), *configuration, firstRun);
    if (firstRun)
        screen->done().then(this, &SuperSoaker::saveConfiguration);
    else
        screen->done().then(this, &SuperSoaker::onConfigurationChanged);
    configurationScreen = screen;
    addScreen(screen);
    return screen;
}

ptr<FixScreen> SuperSoaker::showFixScreen(bool duringStartup)
{
    if (fixScreen)
        return fixScreen;
    showScreen(InstallerMode::Fix);
    const ptr<FixScreen> screen
        = makePtr<FixScreen>(sharedFromRaw(this), repository, commandClient, configuration, dataLoader, duringStartup);
    screen->done().then(this, &SuperSoaker::goToMain);
    fixScreen = screen;
    addScreen(screen);
    return screen;
}

ptr<UpdateScreen> SuperSoaker::showUpdateScreen()
{
    if (updateScreen)
        return updateScreen;
    showScreen(InstallerMode::Update);
    // No done listener is connected here; the screen gets the controller, so it can change the
    // mode itself.
    updateScreen = makePtr<UpdateScreen>(sharedFromRaw(this), repository, usageTester);
    addScreen(updateScreen);
    return updateScreen;
}

ptr<DiagScreen> SuperSoaker::showDiagScreen()
{
    if (diagScreen)
        return diagScreen;
    showScreen(InstallerMode::Diagnostics);
    diagScreen = makePtr<DiagScreen>(repository, configuration);
    addScreen(diagScreen);
    return diagScreen;
}

// The screen is kept in no member and dropScreen never sees it, so it stays in content through
// later mode changes.
void SuperSoaker::startFullUninstall()
{
    showScreen(InstallerMode::FullUninstall);
    const ptr<UninstallScreen> screen
        = makePtr<UninstallScreen>(sharedFromRaw(this), commandClient, repository, executor);
    screen->setMargin(0);
    screen->start();
    // Kept by the window alone: no later mode drops it.
    content->addChild(screen);
}

bool SuperSoaker::storeConfiguration(const Configuration& applied)
{
    // A full copy, so a failed save restores every field and not only the three copied below.
    const Configuration previous = *configuration;
    // Only these three fields come from the applied configuration; its other fields are ignored.
    configuration->stored = applied.stored;
    configuration->formatSettings = applied.formatSettings;
    configuration->startMenu = applied.startMenu;
    try {
        // A failed save is caught as a std::exception; any other thrown type passes through.
        configuration->save(configurationPath);
        return true;
    } catch (const std::exception& failure) {
        // Nobody may act on settings that are not on disk: the next run would not know them.
        *configuration = previous;
        Error error(L"Could not save the settings.");
        error.addEntry(L"Path", configurationPath);
        errorHandler->reportError(Severity::Recoverable, error.withCause(Error(fromUtf8(failure.what()))));
        return false;
    }
}

void SuperSoaker::saveConfiguration(Configuration applied)
{
    // The result is not needed: a failed store has already reported its error and restored the old
    // settings.
    storeConfiguration(applied);
}

void SuperSoaker::onConfigurationChanged(Configuration applied)
{
    // Copied before the store, because afterwards configuration holds the new rows, while
    // formatsChanged and the removals need the old ones.
    const Configuration previous = *configuration;
    if (!storeConfiguration(applied))
        return;
    std::vector<ptr<Plugin>> toMove;
    for (const ptr<Plugin>& plugin : repository->getPlugins()) {
        // Installed products without a bank format are moved; banks stay where they are.
        if (!plugin->hasFormat(L"bank") && plugin->isInstalled())
            toMove.push_back(plugin);
    }
    const std::uint32_t version = repository->getInstalledVersion();
    // Nothing is moved when no existing row changed, when no release is installed (version 0), or
    // when no product qualifies.
    const bool move = formatsChanged(previous, applied) && version != 0 && !toMove.empty();
    if (move) {
        // The removals are made now, from the old rows, so they remove the files
        // where they are; the installations later come from the stored rows.
        const Configuration stored = *configuration;
        *configuration = previous;
        for (const ptr<Plugin>& plugin : toMove)
            plugin->uninstall(executor, commandClient);
        *configuration = stored;
    }
    // The product list comes back before the installs are queued and before Progress is shown.
    goToMain();
    if (!move)
        return;
    const auto steps = makePtr<RightsFirst>(executor, commandClient);
    for (const ptr<Plugin>& plugin : toMove)
        plugin->install(version, steps, repository, commandClient, dataLoader, errorHandler);
    // The held-back steps are submitted once, after every install has been added.
    steps->submitHeldBack();
    showScreen(InstallerMode::Progress);
}

void SuperSoaker::installPlugins(const std::set<ptr<Plugin>>& products)
{
    goToMain();
    // Version 0 means no installed release. Then the highest installedVersion among all products
    // is used: products at 3 and 5 give 5, and none installed leaves 0.
    std::uint32_t version = repository->getInstalledVersion();
    if (version == 0) {
        for (const ptr<Plugin>& plugin : repository->getPlugins())
            version = std::max(version, plugin->installedVersion);
    }
    const auto steps = makePtr<RightsFirst>(executor, commandClient);
    for (const ptr<Plugin>& plugin : products)
        plugin->install(version, steps, repository, commandClient, dataLoader, errorHandler);
    steps->submitHeldBack();
    showScreen(InstallerMode::Progress);
}

bool SuperSoaker::installEngine(std::uint32_t version)
{
    const auto steps = makePtr<RightsFirst>(executor, commandClient);
    const bool found = installEngine(version, steps);
    // Submitted whether or not the engine was found.
    steps->submitHeldBack();
    return found;
}

// Adds the engine's install to the caller's steps without submitting them; the caller submits.
bool SuperSoaker::installEngine(std::uint32_t version, const ptr<TaskExecutor>& steps)
{
    const ptr<Plugin> engine = repository->findPlugin(enginePluginId);
    if (!engine)
        return false;
    engine->install(version, steps, repository, commandClient, dataLoader, errorHandler);
    return true;
}

bool SuperSoaker::uninstallEngine()
{
    const ptr<Plugin> engine = repository->findPlugin(enginePluginId);
    if (!engine)
        return false;
    // The removal goes straight to the executor, not through a RightsFirst.
    engine->uninstall(executor, commandClient);
    return true;
}

std::vector<ptr<Plugin>> SuperSoaker::pluginsInRelease(std::uint32_t version) const
{
    const std::uint32_t installed = repository->getInstalledVersion();
    std::vector<ptr<Plugin>> result;
    for (const ptr<Plugin>& plugin : repository->getPlugins()) {
        if (!plugin->isInRelease(version))
            continue;
        // Example: installed release 2, target 3. A product in 3 that is installed is listed. A
        // product in 3 but not in 2 is listed as new. A product in both 2 and 3 that is not
        // installed is left out.
        if (plugin->isInstalled() || !plugin->isInRelease(installed))
            result.push_back(plugin);
    }
    return result;
}

std::vector<ptr<Plugin>> SuperSoaker::pluginsMissingFromRelease(std::uint32_t version) const
{
    std::vector<ptr<Plugin>> result;
    for (const ptr<Plugin>& plugin : repository->getPlugins()) {
        // Products that are not installed are never listed, whatever release they belong to.
        if (plugin->isInstalled() && !plugin->isInRelease(version))
            result.push_back(plugin);
    }
    return result;
}

void SuperSoaker::switchRelease(std::uint32_t version)
{
    const auto steps = makePtr<RightsFirst>(executor, commandClient);
    // With no engine in the catalogue, nothing is installed or removed and the mode does not
    // change.
    if (!installEngine(version, steps))
        return;
    // Both lists are computed against the release installed now, before any queued step has run.
    for (const ptr<Plugin>& plugin : pluginsInRelease(version))
        plugin->install(version, steps, repository, commandClient, dataLoader, errorHandler);
    // The installs are submitted before the removals are handed to the executor.
    steps->submitHeldBack();
    for (const ptr<Plugin>& plugin : pluginsMissingFromRelease(version))
        plugin->uninstall(executor, commandClient);
    // Progress is shown last, so leaving it later runs the issue check on the result of the
    // switch.
    showScreen(InstallerMode::Progress);
}

} // namespace vld
