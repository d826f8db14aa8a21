#pragma once
// A normal run: the first-instance test, the shared services, the data
// folder, then the window program (or, in a later instance, the hand-over of
// the arguments to the first one) or the quiet unattended run. Everything it
// made is released in the reverse order before it returns the exit code.

#include "common/app/FatalErrorGuard.h"
#include "common/app/SuperSoaker.h"
#include "common/system/Ptr.h"

#include <functional>
#include <string>
#include <vector>

namespace vld {

class AffiliateManager;
class CommandClient;
class DataLoader;
class ErrorHandler;
class NamedPipe;
class ServerApi;
class TaskExecutor;
struct StartupInfo;

// The named mutex whose first holder is the first instance (of this user).
inline constexpr const wchar_t* firstInstanceMutexName = L"259ac1d9-3a6c-4016-9db8-0b1df02c96d2";

// What only the executable can supply: the display-bound parts.
struct ApplicationHost {
    // The main window; the display is opened here, by the window program only.
    MainWindowFactory makeMainWindow;
    // The self-updater's progress window; empty without a display.
    std::function<ptr<UIWindow>()> makeUpdaterWindow;
    // The fatal-error box; never used by a quiet run.
    FatalBoxPresenter showFatalBox;
};

// The exit code: 0, 2 (another copy takes over), -1 (fatal), or the quiet run's result.
int runApplication(const std::vector<std::wstring>& arguments, const ApplicationHost& host);

// The window program of the first instance, or the hand-over of a later one.
void runUiApplication(const ptr<ErrorHandler>& errorHandler, const ptr<ServerApi>& serverApi,
    const ptr<TaskExecutor>& executor, const ptr<StartupInfo>& startupInfo,
    const ptr<AffiliateManager>& affiliateManager, const ptr<NamedPipe>& instancePipe,
    const ptr<CommandClient>& commandClient, const ptr<DataLoader>& dataLoader, const ApplicationHost& host);

} // namespace vld
