#pragma once
// One product of the catalogue: who it is, in which releases and formats the
// catalogue offers it, which version of it is installed here (the lowest over
// the formats found, 0 when none), and the install and uninstall tasks it has
// queued. Main thread only, except while the catalogue reader builds and
// scans a new product before anyone else can see it.
//
// The product's own shared ownership is the token of the listeners it
// registers on its tasks: a dropped product stops reacting to them.

#include "common/engine/Configuration.h"
#include "common/engine/PluginTask.h"
#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/system/Result.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vld {

class CommandClient;
class DataLoader;
class ErrorHandler;
class PluginRepository;
class TaskExecutor;

class Plugin : public SharedFromRaw {
public:
    // Reads "id", "displayName" and "fileName" (required: a missing one throws
    // the property tree's path error), "tagLine" and "free" (true only for "true").
    Plugin(const boost::property_tree::ptree& entry, ptr<Configuration> configuration);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Catalogue building.
    void addRelease(std::uint32_t version);
    void addFormat(const std::wstring& name);

    bool hasFormat(const std::wstring& name) const { return formats.contains(name); }
    bool hasTasks() const { return !tasks.empty(); }
    bool isInstalled() const { return installedVersion != 0; }
    bool isInRelease(std::uint32_t version) const { return releaseVersions.contains(version); }

    // Looks for the installed item of every enabled format the product is
    // offered in, then fires installedChanged.
    void scanInstalled();

    // Relative to the repository's installed release.
    bool isMissingFromInstalledRelease(ptr<PluginRepository> repository) const;
    bool canInstall(ptr<PluginRepository> repository) const;

    // Presets first, then one task per enabled format of the release, then one
    // per dependency. Builds tasks only.
    Result<std::vector<ptr<PluginTask>>> generateInstallTasks(std::uint32_t version, ptr<PluginRepository> repository,
        ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader) const;
    // Queues the install tasks; a failure to make them goes to the error handler.
    void install(std::uint32_t version, ptr<TaskExecutor> executor, ptr<PluginRepository> repository,
        ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, ptr<ErrorHandler> errorHandler);
    // Queues one removal per enabled format the product is offered in.
    void uninstall(ptr<TaskExecutor> executor, ptr<CommandClient> commandClient);

    Event<Plugin&> installedChanged;
    Event<Plugin&> highlightRequested;
    Event<Plugin&> taskListChanged;

    ptr<Configuration> configuration;
    std::wstring id;
    std::wstring displayName;
    std::wstring fileName;
    // Optional catalogue text; empty when missing.
    std::wstring tagLine;
    // Tasks queued by install and uninstall that have not all ended.
    std::vector<ptr<PluginTask>> tasks;
    std::uint32_t latestReleaseVersion = 0;
    // Lowest over the installed formats; 0 means not installed.
    std::uint32_t installedVersion = 0;
    std::set<std::uint32_t> releaseVersions;
    std::set<std::wstring> formats;
    bool free = false;

private:
    void queue(const ptr<PluginTask>& task, TaskExecutor& executor);
    // Rescans once every queued task has ended.
    void onTaskFinished();
    // 0 when absent; an item whose version file carries no stamp counts as 1.
    std::uint32_t installedVersionOf(const FormatSetting& row) const;
};

} // namespace vld
