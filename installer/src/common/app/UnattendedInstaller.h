#pragma once
// The quiet command-line mode ("--quiet install|uninstall|sync"): loads the
// catalogue, then installs or uninstalls the products named by "--plugins",
// or fetches the account session from the web service, synchronously on the
// main thread and without a window. A plug-in folder from the command line
// that no command may work in ends the run before anything is loaded.
// Everything it reports goes to the log; the result of run is the process's
// exit code: 0 when nothing was reported, 1 otherwise.
//
// Main thread only; no message loop runs meanwhile.

#include "common/account/AffiliateManager.h"
#include "common/account/ServerApi.h"
#include "common/app/StartupInfo.h"
#include "common/channel/CommandClient.h"
#include "common/data/DataLoader.h"
#include "common/engine/Configuration.h"
#include "common/engine/Plugin.h"
#include "common/engine/PluginRepository.h"
#include "common/system/ErrorHandler.h"
#include "common/system/Ptr.h"
#include "common/system/TaskExecutor.h"

#include <string>
#include <vector>

namespace vld {

class UnattendedInstaller : public SharedFromRaw {
public:
    UnattendedInstaller(ptr<ErrorHandler> errorHandler, ptr<TaskExecutor> executor, ptr<ServerApi> serverApi,
        ptr<AffiliateManager> affiliateManager, ptr<StartupInfo> startupInfo, ptr<CommandClient> commandClient,
        ptr<DataLoader> dataLoader);
    UnattendedInstaller(const UnattendedInstaller&) = delete;
    UnattendedInstaller& operator=(const UnattendedInstaller&) = delete;

    // The exit code.
    int run();
    void onError(Severity severity, const Error& error);

    // The built-in defaults with VST2 and AAX taken from the command line; never stored.
    ptr<Configuration> configuration() const;
    // The argument after the first one equal to name; empty when there is none.
    std::wstring option(const std::wstring& name) const;
    // The products named by "--plugins", each the first in catalogue order
    // whose id, display name or file name matches; unknown names are reported.
    std::vector<ptr<Plugin>> pluginsToInstall(const ptr<PluginRepository>& repository);

private:
    int install(const ptr<PluginRepository>& repository, std::vector<ptr<Plugin>> plugins);
    int uninstall(std::vector<ptr<Plugin>> plugins);
    int sync();
    int exitCode() const { return errorSeen ? 1 : 0; }

    bool fatal = false;
    bool errorSeen = false;
    ptr<ErrorHandler> errorHandler;
    ptr<TaskExecutor> executor;
    // Hands every task to executor and reports each one that failed or was cancelled.
    ptr<TaskExecutor> reportingExecutor;
    ptr<ServerApi> serverApi;
    ptr<AffiliateManager> affiliateManager;
    ptr<StartupInfo> startupInfo;
    ptr<CommandClient> commandClient;
    ptr<DataLoader> dataLoader;
};

} // namespace vld
