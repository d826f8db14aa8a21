#pragma once
// The application controller of the window program: it holds the shared
// services for the time of the message loop, the main window with its fixed
// parts, and the current mode; it opens one error dialog at a time for the
// reported errors and collects the arguments that later instances hand over.
//
// Main thread only. Listeners hold the controller's lifetime, so nothing
// calls back into a destroyed controller.

#include "common/app/InstallerMode.h"
#include "common/system/ErrorHandler.h"
#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/system/Timer.h"

#include <deque>
#include <functional>
#include <string>

namespace vld {

class AffiliateManager;
class CommandClient;
class Configuration;
class DataLoader;
class ErrorDialog;
class LoadingIcon;
class NamedPipe;
class PluginRepository;
class ServerApi;
class Session;
class TaskExecutor;
class UI;
class UIComponent;
class UIWindow;
class UsageTester;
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
        ptr<UsageTester> usageTester, ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, const MainWindowFactory& makeWindow);
    SuperSoaker(const SuperSoaker&) = delete;
    SuperSoaker& operator=(const SuperSoaker&) = delete;
    ~SuperSoaker();

    EventSlot<InstallerMode>& modeChanged() { return onModeChanged; }

    void onError(Severity severity, const Error& error);
    // Takes at most one handed-over message; (re)opens the socket when it is closed.
    void pollInstancePipe();
    void showScreen(InstallerMode mode);

    InstallerMode getMode() const { return currentMode; }
    bool isStartupDone() const { return startupDone; }
    const ptr<UI>& getUI() const { return ui; }
    const ptr<UIWindow>& getMainWindow() const { return mainWindow; }
    const ptr<UIComponent>& getContent() const { return content; }
    const ptr<UIComponent>& getLoadingOverlay() const { return loadingOverlay; }
    const ptr<LoadingIcon>& getLoadingIcon() const { return loadingIcon; }
    // What later instances handed over, oldest first. Nothing acts on it.
    const std::deque<std::wstring>& getPendingArguments() const { return pendingArguments; }
    ptr<ErrorDialog> getErrorDialog() const { return errorDialog.lock(); }

private:
    void initUi(const MainWindowFactory& makeWindow);
    void enterStartupFlow();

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
    ptr<UI> ui;
    ptr<UIWindow> mainWindow;
    ptr<UIComponent> content;
    ptr<UIComponent> loadingOverlay;
    ptr<LoadingIcon> loadingIcon;
    std::deque<std::wstring> pendingArguments;
    weakPtr<ErrorDialog> errorDialog;
    std::wstring configurationPath;
    // Never Progress before the first showScreen: leaving Progress runs the issue check.
    InstallerMode currentMode = InstallerMode::Done;
    bool startupDone = false;
};

} // namespace vld
