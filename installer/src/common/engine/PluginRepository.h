#pragma once
// The product catalogue of a run: the products and releases of the last
// successful load, the installed release (the installed version of the
// engine product "core") and whether the catalogue came from the cache.
// Loads run as a PluginReloadTask on the executor; the result is swapped in
// on the main thread, and `loaded` announces it. Main thread only.

#include "common/data/DataLoader.h"
#include "common/engine/Configuration.h"
#include "common/engine/Plugin.h"
#include "common/engine/PluginReloadTask.h"
#include "common/engine/Release.h"
#include "common/system/ErrorHandler.h"
#include "common/system/Event.h"
#include "common/system/Result.h"
#include "common/system/Session.h"
#include "common/system/TaskExecutor.h"

#include <cstdint>
#include <vector>

namespace vld {

inline constexpr const wchar_t* enginePluginId = L"core";

class PluginRepository : public EventTokenProvider {
public:
    PluginRepository(ptr<DataLoader> dataLoader, ptr<Configuration> configuration, ptr<Session> session,
        ptr<TaskExecutor> executor, ptr<ErrorHandler> errorHandler);
    PluginRepository(const PluginRepository&) = delete;
    PluginRepository& operator=(const PluginRepository&) = delete;
    ~PluginRepository();

    // Starts a load unless one is current; once a load has succeeded its task
    // stays current and is returned. Empty when a load that ran at once failed.
    ptr<PluginReloadTask> reload();

    // Exact, case-sensitive id; empty when none.
    ptr<Plugin> findPlugin(const std::wstring& id) const;
    // The first release with this version.
    Result<const Release*> findRelease(std::uint32_t version) const;
    std::uint32_t getInstalledVersion() const { return installedVersion; }
    // The newest release that is not a preview; throws when there is none.
    const Release& getLatestRelease() const;
    // The same, or null when there is none.
    const Release* findLatestRelease() const;

    const std::vector<ptr<Plugin>>& getPlugins() const { return plugins; }
    const std::vector<Release>& getReleases() const { return releases; }
    bool isLoadedFromCache() const { return loadedFromCache; }

    Event<PluginRepository&> loaded;

private:
    void onLoadDone(Task& task);
    void onEnginePluginChanged(Plugin& engine);
    void disconnectFromEngine();

    ptr<DataLoader> dataLoader;
    ptr<Configuration> configuration;
    ptr<Session> session;
    ptr<TaskExecutor> executor;
    ptr<ErrorHandler> errorHandler;
    std::vector<ptr<Plugin>> plugins;
    ptr<PluginReloadTask> reloadTask;
    std::vector<Release> releases;
    bool loadedFromCache = false;
    std::uint32_t installedVersion = 0;
};

} // namespace vld
