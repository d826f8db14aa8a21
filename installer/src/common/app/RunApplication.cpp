/*
 * Sets up a normal run's shared services and takes one of three paths: the self-updater, the
 * window program or the quiet unattended install. runServices builds its objects in a fixed order,
 * preparing the data folder through the command client before the affiliate code is read and the
 * payload unpacked, and resets them in a chosen order at the end. runUiApplication either drives
 * the main window through the message loop as the first instance or hands the arguments to the
 * first instance over a named pipe. runApplication wraps everything in runGuarded.
 */
#include "common/app/RunApplication.h"

#include "common/account/AffiliateManager.h"
#include "common/account/ServerApi.h"
#include "common/app/CommandLine.h"
#include "common/app/ProcessEntry.h"
#include "common/app/StartupInfo.h"
#include "common/app/UnattendedInstaller.h"
#include "common/app/Updater.h"
#include "common/app/UsageTester.h"
#include "common/channel/CommandClient.h"
#include "common/data/DataFolderPreparation.h"
#include "common/data/OfflineDataLoader.h"
#include "common/data/OfflinePayload.h"
#include "common/data/OnlineDataLoader.h"
#include "common/data/PayloadDeployTask.h"
#include "common/engine/Configuration.h"
#include "common/engine/PluginRepository.h"
#include "common/platform/ProcessMutex.h"
#include "common/services/ServiceStartup.h"
#include "common/system/BackgroundTaskExecutor.h"
#include "common/system/ErrorHandler.h"
#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/Log.h"
#include "common/system/NamedPipe.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"
#include "common/system/TaskQueue.h"
#include "common/ui/ThemeColors.h"

#include <boost/thread/thread.hpp>

#include <chrono>

namespace vld {

namespace {

// Balances sdkInit when the run is left by an exception.
struct SharedServices {
    SharedServices() { sdkInit(); }
    // Runs on every way out of runServices, after the objects declared below it are destroyed.
    ~SharedServices() { sdkShutdown(); }
    SharedServices(const SharedServices&) = delete;
    SharedServices& operator=(const SharedServices&) = delete;
};

// True for the first instance. A lock the system refuses altogether must not
// cost the user the window: the run then goes on as the first instance.
bool takeFirstInstanceTest(ProcessMutex& mutex)
{
    const bool created = mutex.acquire(firstInstanceMutexName, ProcessMutex::Scope::CurrentUser);
    // false means another instance already holds the lock.
    if (!created)
        return false;
    if (mutex.isHeld())
        mutex.release();
    else
        logWarningLine(
            L"First-instance test not possible, running as the first instance: ", mutex.getError().toString());
    return true;
}

void handOverArguments(const StartupInfo& startupInfo)
{
    NamedPipe pipe;
    pipe.open(handOverPipeName, NamedPipeMode::Write);
    // The message is the arguments joined by U+0000 in UTF-8, which the first instance splits back
    // with parseHandOverMessage.
    pipe.write(formatHandOverMessage(startupInfo.arguments));
    // Time for the pipe's thread to connect and send; the message carries no reply.
    boost::this_thread::sleep_until(boost::chrono::steady_clock::now() + boost::chrono::seconds(1));
}

int runServices(const std::vector<std::wstring>& arguments, const ApplicationHost& host)
{
    setColorsFileEnabled(false);
    const ptr<ErrorHandler> errorHandler = makePtr<ErrorHandler>();
    const ptr<ProcessMutex> firstInstanceMutex = makePtr<ProcessMutex>();
    // Tested before any shared service starts.
    const bool firstInstance = takeFirstInstanceTest(*firstInstanceMutex);
    // An offline payload alone is enough to skip the online loader, with or without --offlineMode.
    const bool offline = hasPayload() || hasArgument(arguments, L"--offlineMode");
    SharedServices services;
    ptr<NamedPipe> instancePipe = makePtr<NamedPipe>();
    ptr<CommandClient> commandClient = makePtr<CommandClient>();
    // Runs before the loaders and the affiliate manager are used; --skipRelax passes false here.
    prepareDataFolder(*commandClient, !hasArgument(arguments, L"--skipRelax"));
    ptr<ServerApi> serverApi = makePtr<ServerApi>();
    ptr<DataLoader> dataLoader = offline ? OfflineDataLoader::create() : OnlineDataLoader::create();
    ptr<StartupInfo> startupInfo = makePtr<StartupInfo>(StartupInfo { firstInstance, arguments });
    ptr<AffiliateManager> affiliateManager = makePtr<AffiliateManager>();
    logInfoLine(firstInstance ? L"First instance" : L"Another instance is already running");
    logInfoLine(L"Command line: ", quotedArgumentList(arguments));
    const bool skipUpdate = hasArgument(arguments, L"--skipUpdate");
    const bool quiet = hasArgument(arguments, L"--quiet");
    // Read after prepareDataFolder, since the affiliate file lives in the data folder.
    affiliateManager->initFromArguments(arguments);

    int result = 0;
    const bool updaterRuns = firstInstance && !skipUpdate;
    // An offline payload is unpacked at every start; the self-updater does it itself.
    if (hasPayload() && !updaterRuns)
        makePtr<PayloadDeployTask>(PathLayout::get())->runToCompletion();
    UpdaterServices updaterServices;
    updaterServices.makeWindow = host.makeUpdaterWindow;
    updaterServices.copyWithRights
        = [commandClient](const boost::filesystem::path& source, const boost::filesystem::path& target) {
              // The lambda holds its own pointer to the command client, so copies work even if the
              // updater keeps the function.
              return runCommand(commandClient->copy(source.wstring(), target.wstring(), Rights::Elevated));
          };
    // A refused update ends the run with 2; a successful one falls through to the window or quiet
    // branch below.
    if (updaterRuns && !runUpdater(quiet, errorHandler, startupInfo, firstInstanceMutex, updaterServices)) {
        result = 2;
    } else if (!quiet) {
        ptr<BackgroundTaskExecutor> executor = makePtr<BackgroundTaskExecutor>(errorHandler);
        // A failed task cancels the rest of the executor's queue.
        executor->getTaskQueue()->setCancelOnFailure(true);
        runUiApplication(errorHandler, serverApi, executor, startupInfo, affiliateManager, instancePipe, commandClient,
            dataLoader, host);
        // The executor goes before the shared objects are released below.
        executor.reset();
        result = 0;
    } else {
        ptr<ImmediateTaskExecutor> executor = makePtr<ImmediateTaskExecutor>();
        ptr<UnattendedInstaller> installer = makePtr<UnattendedInstaller>(
            errorHandler, executor, serverApi, affiliateManager, startupInfo, commandClient, dataLoader);
        // The unattended installer's result is the process's exit code.
        result = installer->run();
        installer.reset();
        executor.reset();
    }

    // Released in a fixed order before returning; resetting serverApi stops its queue and joins
    // its worker, all before SharedServices runs sdkShutdown.
    affiliateManager.reset();
    startupInfo.reset();
    dataLoader.reset();
    serverApi.reset();
    commandClient.reset();
    instancePipe.reset();
    return result;
}

} // namespace

int runApplication(const std::vector<std::wstring>& arguments, const ApplicationHost& host)
{
    // A quiet run is scripted: nobody is there to read a box.
    const FatalBoxPresenter showBox = hasArgument(arguments, L"--quiet") ? FatalBoxPresenter() : host.showFatalBox;
    // Capturing by reference is fine: runGuarded calls the body before returning.
    return runGuarded([&] { return runServices(arguments, host); }, showBox);
}

void runUiApplication(const ptr<ErrorHandler>& errorHandler, const ptr<ServerApi>& serverApi,
    const ptr<TaskExecutor>& executor, const ptr<StartupInfo>& startupInfo,
    const ptr<AffiliateManager>& affiliateManager, const ptr<NamedPipe>& instancePipe,
    const ptr<CommandClient>& commandClient, const ptr<DataLoader>& dataLoader, const ApplicationHost& host)
{
    ptr<Configuration> configuration = makePtr<Configuration>();
    // The process-wide session, shared with the repository and the controller.
    ptr<Session> session = getSessionSingleton();
    ptr<PluginRepository> repository
        = makePtr<PluginRepository>(dataLoader, configuration, session, executor, errorHandler);
    ptr<UsageTester> usageTester = makePtr<UsageTester>();
    if (startupInfo->firstInstance) {
        ptr<SuperSoaker> controller
            = makePtr<SuperSoaker>(errorHandler, serverApi, executor, startupInfo, affiliateManager, instancePipe,
                configuration, session, repository, usageTester, commandClient, dataLoader, host.makeMainWindow);
        // The controller stays alive for the whole message loop and is released only after
        // quitApplication ends it.
        processMessages();
        controller.reset();
    } else {
        // A later instance shows no window; it only passes its arguments on and returns.
        handOverArguments(*startupInfo);
    }
    // The executor is stopped before the repository and the configuration it may still use are
    // released.
    executor->stop();
    usageTester.reset();
    repository.reset();
    session.reset();
    configuration.reset();
}

} // namespace vld
