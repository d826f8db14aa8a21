/*
 * Holds the published products and releases and the installed release version. reload starts at
 * most one PluginReloadTask on the executor. onLoadDone either reports a fatal error or swaps in
 * the task's results, moves its installedChanged listener to the new engine product and emits
 * loaded. installedVersion follows the engine product's installed version through that listener.
 * Every listener uses the repository's event token, and the destructor removes them.
 */
#include "common/engine/PluginRepository.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vld {

PluginRepository::PluginRepository(ptr<DataLoader> dataLoader, ptr<Configuration> configuration, ptr<Session> session,
    ptr<TaskExecutor> executor, ptr<ErrorHandler> errorHandler)
    : dataLoader(std::move(dataLoader))
    , configuration(std::move(configuration))
    , session(std::move(session))
    , executor(std::move(executor))
    , errorHandler(std::move(errorHandler))
{
}

PluginRepository::~PluginRepository()
{
    disconnectFromEngine();
    if (reloadTask)
        reloadTask->finished.disconnect(getEventToken());
}

ptr<PluginReloadTask> PluginRepository::reload()
{
    // Cleared only when a load fails, so any call during or after a successful load returns the
    // same task.
    if (reloadTask)
        return reloadTask;
    reloadTask = makePtr<PluginReloadTask>(dataLoader, configuration);
    // Registered before submit, so even a very quick load reaches onLoadDone.
    reloadTask->finished.then(getEventToken(), this, &PluginRepository::onLoadDone);
    executor->submit(reloadTask);
    return reloadTask;
}

ptr<Plugin> PluginRepository::findPlugin(const std::wstring& id) const
{
    const auto found
        = std::find_if(plugins.begin(), plugins.end(), [&id](const ptr<Plugin>& plugin) { return plugin->id == id; });
    return found == plugins.end() ? ptr<Plugin>() : *found;
}

Result<const Release*> PluginRepository::findRelease(std::uint32_t version) const
{
    for (const Release& release : releases) {
        // First match wins; with releases sorted newest first, that is the earliest in catalogue
        // order among equal versions.
        if (release.version == version)
            return &release;
    }
    return Error(L"Unable to find release in PluginRepository", { { L"version", std::to_wstring(version) } });
}

const Release& PluginRepository::getLatestRelease() const
{
    if (const Release* latest = findLatestRelease())
        return *latest;
    // Throws when there is no regular release, for example before any load has succeeded.
    throw std::runtime_error("No releases found");
}

const Release* PluginRepository::findLatestRelease() const
{
    const auto found
        = std::find_if(releases.begin(), releases.end(), [](const Release& release) { return !release.preview; });
    return found == releases.end() ? nullptr : &*found;
}

void PluginRepository::onLoadDone(Task& task)
{
    if (task.getState() != TaskState::Succeeded) {
        errorHandler->reportError(
            Severity::Fatal, Error(L"Could not load plugin information.").withCause(task.getError()));
        // Resetting lets a later reload start a fresh task.
        reloadTask.reset();
        return;
    }

    // Must run before plugins is replaced, because findPlugin looks up the engine in the current
    // list.
    disconnectFromEngine();
    loadedFromCache = reloadTask->isLoadedFromCache();
    plugins = reloadTask->getPlugins();
    releases = reloadTask->getReleases();
    if (const ptr<Plugin> engine = findPlugin(enginePluginId)) {
        engine->installedChanged.then(getEventToken(), this, &PluginRepository::onEnginePluginChanged);
        // The reload task already scanned every product, so the engine's value is current at this
        // point.
        installedVersion = engine->installedVersion;
    } else {
        installedVersion = 0;
    }
    loaded.emit(*this);
}

void PluginRepository::onEnginePluginChanged(Plugin& engine)
{
    installedVersion = engine.installedVersion;
}

void PluginRepository::disconnectFromEngine()
{
    if (const ptr<Plugin> engine = findPlugin(enginePluginId))
        engine->installedChanged.disconnect(getEventToken());
}

} // namespace vld
