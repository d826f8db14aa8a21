#pragma once
// The application controller of the window program: it holds the shared
// services for the time of the message loop, the main window with its fixed
// parts, and the current mode; it opens one error dialog at a time for the
// reported errors and collects the arguments that later instances hand over.
//
// It runs the start-up flow from the catalogue to the first screen the user
// can act on, shows one screen at a time (dropping the screen of the mode it
// leaves), and carries out what the screens ask for: storing the
// configuration, installing and removing products and the engine, moving the
// installed products to changed folders and switching to another release.
//
// Main thread only. Listeners hold the controller's lifetime, so nothing
// calls back into a destroyed controller.

#include "common/app/InstallerMode.h"
#include "common/system/ErrorHandler.h"
#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/system/Timer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vld {

class AffiliateManager;
class ClaimInstallFuture;
class CommandClient;
class Configuration;
class ConfigurationScreen;
class DataLoader;
class DiagScreen;
class ErrorDialog;
class EulaScreen;
class FixScreen;
class GetSessionFuture;
class LoadingIcon;
class MainScreen;
class NamedPipe;
class Plugin;
class PluginRepository;
class ServerApi;
class Session;
class TaskExecutor;
class TopBar;
class UI;
class UIComponent;
class UIWindow;
class UpdateScreen;
class UsageTester;
class UserScreen;
struct StartupInfo;

// The name of the socket that later instances hand their arguments over.
inline constexpr const wchar_t* handOverPipeName = L"7a4ccc4b-19af-4f97-9d4a-9b9caa88994c";
// A hand-over message is a short list of arguments: anything larger is refused.
inline constexpr std::uint32_t handOverMessageLimit = 64 * 1024;

// Makes the (not yet created) platform window that will show the UI.
using MainWindowFactory = std::function<ptr<UIWindow>(const ptr<UI>& ui)>;

class SuperSoaker : public SharedFromRaw {
public:
    SuperSoaker(ptr<ErrorHandler> errorHandler, ptr<ServerApi> serverApi, ptr<TaskExecutor> executor,
        ptr<StartupInfo> startupInfo, ptr<AffiliateManager> affiliateManager, ptr<NamedPipe> instancePipe,
        ptr<Configuration> configuration, ptr<Session> session, ptr<PluginRepository> repository,
        ptr<UsageTester> usageTester, ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader,
        const MainWindowFactory& makeWindow);
    SuperSoaker(const SuperSoaker&) = delete;
    SuperSoaker& operator=(const SuperSoaker&) = delete;
    ~SuperSoaker();

    EventSlot<InstallerMode>& modeChanged() { return onModeChanged; }

    void onError(Severity severity, const Error& error);
    // Takes at most one handed-over message; (re)opens the socket when it is closed.
    void pollInstancePipe();

    // Drops the screens of other modes (also when the mode stays); a change of
    // mode is announced once, clears the product list's selection and, when it
    // leaves Progress, scans for issues afresh.
    void showScreen(InstallerMode mode);
    // Each returns the screen of its mode, made when it is not shown yet.
    ptr<UserScreen> showUserScreen();
    ptr<ConfigurationScreen> showConfigurationScreen(bool firstRun);
    ptr<FixScreen> showFixScreen(bool duringStartup);
    ptr<UpdateScreen> showUpdateScreen();
    ptr<DiagScreen> showDiagScreen();
    ptr<EulaScreen> showEulaScreen();
    void startFullUninstall();

    // Takes over the applied configuration and writes it; a failed write is
    // reported and leaves the configuration in memory as it was.
    void saveConfiguration(Configuration configuration);
    // Stores the configuration, then moves every installed product (but
    // banks) to the changed formats and folders. When storing fails nothing
    // is removed, moved or installed.
    void onConfigurationChanged(Configuration configuration);
    // At the installed release (or the highest installed version without an engine).
    void installPlugins(const std::set<ptr<Plugin>>& products);
    // False when the catalogue has no engine. As an install of its own, or
    // with the steps of the install it is part of.
    bool installEngine(std::uint32_t version);
    bool installEngine(std::uint32_t version, const ptr<TaskExecutor>& steps);
    bool uninstallEngine();
    // In the repository's order: the installed products in that release, and
    // the products new in it.
    std::vector<ptr<Plugin>> pluginsInRelease(std::uint32_t version) const;
    // In the repository's order: the installed products that release lacks.
    std::vector<ptr<Plugin>> pluginsMissingFromRelease(std::uint32_t version) const;
    // The engine, the products of that release, and the removal of the rest.
    void switchRelease(std::uint32_t version);
    // The last step of the start-up flow, and the way back to the product list:
    // the fix screen when files of the former bundle are found.
    void goToMain();

    bool isErrorDialogOpen() const { return !errorDialog.expired(); }
    InstallerMode getMode() const { return currentMode; }
    bool isStartupDone() const { return startupDone; }
    const ptr<UI>& getUI() const { return ui; }
    const ptr<UIWindow>& getMainWindow() const { return mainWindow; }
    const ptr<TopBar>& getTopBar() const { return topBar; }
    const ptr<UIComponent>& getContent() const { return content; }
    const ptr<MainScreen>& getMainScreen() const { return mainScreen; }
    const ptr<UIComponent>& getLoadingOverlay() const { return loadingOverlay; }
    const ptr<LoadingIcon>& getLoadingIcon() const { return loadingIcon; }
    const ptr<ConfigurationScreen>& getConfigurationScreen() const { return configurationScreen; }
    const ptr<UserScreen>& getUserScreen() const { return userScreen; }
    const ptr<EulaScreen>& getEulaScreen() const { return eulaScreen; }
    const ptr<DiagScreen>& getDiagScreen() const { return diagScreen; }
    const ptr<FixScreen>& getFixScreen() const { return fixScreen; }
    const ptr<UpdateScreen>& getUpdateScreen() const { return updateScreen; }
    // What later instances handed over, oldest first. Nothing acts on it.
    const std::deque<std::wstring>& getPendingArguments() const { return pendingArguments; }
    ptr<ErrorDialog> getErrorDialog() const { return errorDialog.lock(); }

private:
    void initUi(const MainWindowFactory& makeWindow);

    // The start-up flow, in its order.
    void enterStartupFlow();
    void showEula();
    void startupLoadSession();
    void processSessionData(ptr<GetSessionFuture> request);
    void startupCheckForInstallId();
    void checkSession();
    void checkConfig();
    void sanitizeSession(ptr<Session> session);

    // Takes the applied configuration over and writes it; on failure puts the
    // previous one back, reports it and returns false.
    bool storeConfiguration(const Configuration& applied);
    // Adds a screen over the product list, filling the content area.
    void addScreen(const ptr<UIComponent>& screen);
    template <class Screen> void dropScreen(ptr<Screen>& screen, InstallerMode screenMode, InstallerMode shownMode);
    // A screen is dropped while one of its own events may still be running:
    // it leaves the window at once and is released on the next turn of the loop.
    void releaseRetiredScreens();

    Event<InstallerMode> onModeChanged;
    ptr<ErrorHandler> errorHandler;
    ptr<ServerApi> serverApi;
    ptr<TaskExecutor> executor;
    ptr<StartupInfo> startupInfo;
    ptr<AffiliateManager> affiliateManager;
    ptr<NamedPipe> instancePipe;
    ptr<Configuration> configuration;
    ptr<Session> session;
    ptr<PluginRepository> repository;
    ptr<UsageTester> usageTester;
    ptr<CommandClient> commandClient;
    ptr<DataLoader> dataLoader;
    Timer timer;
    Timer retireTimer;
    std::vector<ptr<UIComponent>> retiredScreens;
    ptr<UI> ui;
    ptr<UIWindow> mainWindow;
    ptr<UIComponent> content;
    ptr<ConfigurationScreen> configurationScreen;
    ptr<UserScreen> userScreen;
    ptr<EulaScreen> eulaScreen;
    ptr<DiagScreen> diagScreen;
    ptr<FixScreen> fixScreen;
    ptr<MainScreen> mainScreen;
    ptr<UpdateScreen> updateScreen;
    ptr<UIComponent> loadingOverlay;
    ptr<LoadingIcon> loadingIcon;
    ptr<TopBar> topBar;
    ptr<GetSessionFuture> pendingSessionRequest;
    ptr<ClaimInstallFuture> pendingClaim;
    std::deque<std::wstring> pendingArguments;
    weakPtr<ErrorDialog> errorDialog;
    std::wstring configurationPath;
    // Never Progress before the first showScreen: leaving Progress runs the issue check.
    InstallerMode currentMode = InstallerMode::Done;
    bool startupDone = false;
};

} // namespace vld
