/*
 * Runs the quiet command-line mode: run checks each enabled plug-in folder from the command line,
 * loads the catalogue, then dispatches on the argument after "--quiet" to install, uninstall or
 * sync. Tasks go through a ReportingExecutor that wraps the given executor, so tasks that fail or
 * are cancelled reach the error handler. onError, connected in the constructor, records every
 * report in errorSeen and fatal ones in fatal. The steps check fatal after each call, and exitCode
 * turns errorSeen into 0 or 1.
 */
#include "common/app/UnattendedInstaller.h"

#include "common/engine/PlaceRights.h"
#include "common/engine/RightsFirst.h"
#include "common/system/Log.h"
#include "common/system/Session.h"
#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <exception>
#include <optional>

namespace vld {
namespace {

// Interval that sync sleeps between two looks at the session request's state.
constexpr int syncPollMs = 100;

// The immediate executor reports nothing; a quiet run must still not end
// with success when one of its tasks failed or was cancelled.
class ReportingExecutor : public TaskExecutor {
public:
    ReportingExecutor(ptr<TaskExecutor> inner, ptr<ErrorHandler> errorHandler)
        : inner(std::move(inner))
        , errorHandler(std::move(errorHandler))
    {
    }

    void submit(ptr<InstallerTask> task) override
    {
        // Connected before the task reaches the inner executor, so a task that ends while submit
        // is still running is seen too.
        task->finished.connect(token, [this](Task& ended) { onTaskFinished(ended); });
        inner->submit(std::move(task));
    }

    void stop() override { inner->stop(); }
    const std::vector<ptr<InstallerTask>>& getTasks() const override { return inner->getTasks(); }
    float getProgress() const override { return inner->getProgress(); }

private:
    void onTaskFinished(Task& task)
    {
        // Tasks that report their own failure are skipped, so one failure is not reported twice;
        // tasks that are not InstallerTasks are always checked.
        const auto* installerTask = dynamic_cast<const InstallerTask*>(&task);
        if (installerTask && installerTask->reportsOwnFailure())
            return;
        // A succeeded task reports nothing; a cancelled one becomes a new error naming the task,
        // with the task's own error as its cause when it has one.
        if (task.getState() == TaskState::Failed) {
            errorHandler->reportError(Severity::Recoverable, task.getError());
        } else if (task.getState() == TaskState::Cancelled) {
            Error error(L"Task was cancelled.");
            if (installerTask)
                error.addEntry(L"Task", installerTask->getDescription());
            if (!task.getError().isEmpty())
                error.setCause(task.getError());
            errorHandler->reportError(Severity::Recoverable, error);
        }
    }

    ptr<TaskExecutor> inner;
    ptr<ErrorHandler> errorHandler;
    ptr<int> token = makePtr<int>();
};

} // namespace

UnattendedInstaller::UnattendedInstaller(ptr<ErrorHandler> handler, ptr<TaskExecutor> taskExecutor, ptr<ServerApi> api,
    ptr<AffiliateManager> affiliate, ptr<StartupInfo> info, ptr<CommandClient> client, ptr<DataLoader> loader)
    : errorHandler(std::move(handler))
    , executor(std::move(taskExecutor))
    , reportingExecutor(makePtr<ReportingExecutor>(executor, errorHandler))
    , serverApi(std::move(api))
    , affiliateManager(std::move(affiliate))
    , startupInfo(std::move(info))
    , commandClient(std::move(client))
    , dataLoader(std::move(loader))
{
    // Every report made through the handler lands in onError, and both the steps' fatal checks and
    // exitCode depend on that.
    errorHandler->errorReported().then(this, &UnattendedInstaller::onError);
}

void UnattendedInstaller::onError(Severity severity, const Error& error)
{
    logWarning(error.toString().c_str());
    // Any report, even a recoverable one, makes the exit code 1; only a Fatal report stops the
    // steps that remain.
    errorSeen = true;
    if (severity == Severity::Fatal)
        fatal = true;
}

std::wstring UnattendedInstaller::option(const std::wstring& name) const
{
    const std::vector<std::wstring>& arguments = startupInfo->arguments;
    const auto found = std::find(arguments.begin(), arguments.end(), name);
    // A name that is the last argument has no value and counts as absent: for a bare "--quiet" the
    // action is empty, and run reports a fatal error.
    if (found == arguments.end() || found + 1 == arguments.end())
        return {};
    return *(found + 1);
}

ptr<Configuration> UnattendedInstaller::configuration() const
{
    const ptr<Configuration> result = makePtr<Configuration>();
    result->setFormatPath(0, option(L"--vst2Path64"));
    result->setFormatPath(4, option(L"--aaxPath"));
    return result;
}

std::vector<ptr<Plugin>> UnattendedInstaller::pluginsToInstall(const ptr<PluginRepository>& repository)
{
    std::vector<ptr<Plugin>> result;
    // Each comma-separated name is looked up in the whole catalogue again, so a name given twice
    // yields the same product twice.
    for (const std::wstring& name : split(option(L"--plugins"), L',', true, true)) {
        const std::vector<ptr<Plugin>>& plugins = repository->getPlugins();
        const auto found = std::find_if(plugins.begin(), plugins.end(), [&name](const ptr<Plugin>& plugin) {
            return plugin->id == name || plugin->displayName == name || plugin->fileName == name;
        });
        if (found == plugins.end())
            errorHandler->reportError(Severity::Recoverable, Error(L"Unknown plugin: \"" + name + L"\""));
        else
            result.push_back(*found);
    }
    return result;
}

int UnattendedInstaller::run()
{
    const ptr<Configuration> folders = configuration();
    // Every step of such a format would fail: the run ends before it
    // fetches anything or asks for rights.
    for (const FormatSetting& row : folders->formatSettings) {
        // Disabled formats are not checked.
        if (!row.enabled)
            continue;
        if (const std::optional<Error> refused = refusedFolder(row)) {
            errorHandler->reportError(Severity::Fatal, *refused);
            return 1;
        }
    }
    const ptr<PluginRepository> repository
        = makePtr<PluginRepository>(dataLoader, folders, getSessionSingleton(), executor, errorHandler);
    // The reload's result is not inspected; it ends the run only if a fatal error was reported by
    // the time reload returns.
    repository->reload();
    if (fatal)
        return 1;

    const std::wstring action = option(L"--quiet");
    // Resolved before the action is checked, so unknown names are reported, and give exit code 1,
    // even for sync or an unrecognised action.
    std::vector<ptr<Plugin>> plugins = pluginsToInstall(repository);
    if (action == L"install")
        return install(repository, std::move(plugins));
    if (action == L"uninstall")
        return uninstall(std::move(plugins));
    if (action == L"sync")
        return sync();
    errorHandler->reportError(Severity::Fatal, Error(L"One of \"install\" or \"uninstall\" should follow --quiet"));
    return 1;
}

int UnattendedInstaller::install(const ptr<PluginRepository>& repository, std::vector<ptr<Plugin>> plugins)
{
    // With no "--plugins", or only unknown names, nothing is installed; the exit code then
    // reflects only what was reported earlier.
    if (plugins.empty())
        return exitCode();
    // Both are needed before anything is installed: a run that cannot finish
    // must not leave products without their engine.
    std::uint32_t version = 0;
    try {
        version = repository->getLatestRelease().version;
    } catch (const std::exception& exception) {
        errorHandler->reportError(Severity::Fatal, Error(fromUtf8(exception.what())));
        return 1;
    }
    const ptr<Plugin> engine = repository->findPlugin(enginePluginId);
    if (!engine) {
        errorHandler->reportError(Severity::Fatal, Error(L"Could not find Tessaline in plugin repository."));
        return 1;
    }
    // The engine is appended after the named products, so it gets its steps last; if it was also
    // named, it is handled twice.
    plugins.push_back(engine);
    const auto steps = makePtr<RightsFirst>(reportingExecutor, commandClient);
    for (const ptr<Plugin>& plugin : plugins) {
        plugin->install(version, steps, repository, commandClient, dataLoader, errorHandler);
        if (fatal)
            return 1;
    }
    // Reached only when every product has been given its steps; a fatal return from inside the
    // loop skips it.
    steps->submitHeldBack();
    return exitCode();
}

int UnattendedInstaller::uninstall(std::vector<ptr<Plugin>> plugins)
{
    for (const ptr<Plugin>& plugin : plugins) {
        // Uninstall tasks also go through reportingExecutor, so their failures and cancellations
        // are reported too.
        plugin->uninstall(reportingExecutor, commandClient);
        if (fatal)
            return 1;
    }
    return exitCode();
}

int UnattendedInstaller::sync()
{
    const ptr<Session> session = getSessionSingleton();
    const ptr<GetSessionFuture> future
        = serverApi->getSession(session->getSessionId(), affiliateManager ? affiliateManager->code : L"", true);
    // The future is polled on this thread until it is neither NotStarted nor Running; there is no
    // timeout.
    while (future->getState() == TaskState::NotStarted || future->getState() == TaskState::Running)
        boost::this_thread::sleep_for(boost::chrono::milliseconds(syncPollMs));
    if (future->getState() != TaskState::Succeeded) {
        errorHandler->reportError(Severity::Fatal, Error(L"Failed to sync session.").withCause(future->getError()));
        return 1;
    }
    // The request only reads the reply; the process's session writes the file,
    // which fails when the file cannot be locked or written (it is shared).
    try {
        session->assign(future->getSession());
    } catch (const std::exception& exception) {
        errorHandler->reportError(
            Severity::Fatal, Error(L"Failed to sync session.").withCause(Error(fromUtf8(exception.what()))));
        return 1;
    }
    // This can still be 1 when an earlier recoverable report was made, such as an unknown plug-in
    // name.
    return exitCode();
}

} // namespace vld
