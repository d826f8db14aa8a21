/*
 * Builds one catalogue product from its property-tree entry, collects the releases and formats the
 * catalogue offers it in, and finds the installed version by probing each enabled format's folder
 * for "<fileName>.<extension>". install and uninstall turn the product into tasks: each one is
 * kept in `tasks`, listened to and submitted to the executor. When the last of them ends,
 * onTaskFinished clears the list and rescans, which fires installedChanged. Install tasks come
 * from the repository's release data for the chosen version.
 */
#include "common/engine/Plugin.h"

#include "common/engine/DependencyInstallationTask.h"
#include "common/engine/PluginFileVersion.h"
#include "common/engine/PluginInstallationTask.h"
#include "common/engine/PluginRepository.h"
#include "common/engine/PluginUninstallationTask.h"
#include "common/engine/PresetInstallationTask.h"
#include "common/system/ErrorHandler.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/TaskExecutor.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// Compared with FormatSetting::id; on a match installedVersionOf reports latestReleaseVersion
// instead of reading a stamp.
constexpr std::int32_t bankId = 6;

// The one-argument get throws the property tree's error when the key is absent, so every caller of
// this helper treats the field as required.
std::wstring readText(const boost::property_tree::ptree& entry, const char* key)
{
    return fromUtf8(entry.get<std::string>(key));
}

// An entry that cannot be examined (no access, a malformed folder) counts as absent.
bool somethingExistsAt(const fs::path& path)
{
    boost::system::error_code error;
    // symlink_status examines the entry itself and does not follow it, so a symbolic link counts
    // as present even when its target is gone.
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && status.type() != fs::file_not_found && status.type() != fs::status_error;
}

} // namespace

Plugin::Plugin(const boost::property_tree::ptree& entry, ptr<Configuration> configuration)
    : configuration(std::move(configuration))
    , id(readText(entry, "id"))
    , displayName(readText(entry, "displayName"))
    , fileName(readText(entry, "fileName"))
    , tagLine(fromUtf8(entry.get<std::string>("tagLine", "")))
    , free(entry.get<std::string>("free", "") == "true")
{
}

void Plugin::addRelease(std::uint32_t version)
{
    // Keeps the maximum and ignores duplicates: adding 3, then 1, then 3 leaves
    // latestReleaseVersion 3 and releaseVersions {1, 3}.
    latestReleaseVersion = std::max(latestReleaseVersion, version);
    releaseVersions.insert(version);
}

void Plugin::addFormat(const std::wstring& name)
{
    formats.insert(name);
}

void Plugin::scanInstalled()
{
    // Reset first, so a product whose files are gone from every folder ends at 0 rather than
    // keeping an old value.
    installedVersion = 0;
    for (const FormatSetting& row : configuration->formatSettings) {
        if (!row.enabled || !hasFormat(row.name))
            continue;
        const std::uint32_t found = installedVersionOf(row);
        if (found == 0)
            continue;
        // Lowest non-zero version wins. For example, formats found at 5 and 3 give 3, and a format
        // not found (0) is skipped, so it cannot pull the result down to 0.
        installedVersion = installedVersion == 0 ? found : std::min(installedVersion, found);
    }
    // Fires after every scan, whether or not the value changed.
    installedChanged.emit(*this);
}

std::uint32_t Plugin::installedVersionOf(const FormatSetting& row) const
{
    // For example, folder "/p", fileName "Foo" and extension "vst3" give "/p/Foo.vst3".
    const fs::path candidate = fs::path(row.folder) / (fileName + L"." + row.extension);
    if (!somethingExistsAt(candidate))
        return 0;
    // A bank file carries no version.
    const std::uint32_t version = row.id == bankId ? latestReleaseVersion : pluginFileVersion(candidate);
    // Installed, whatever the file says about its version.
    return version == 0 ? 1 : version;
}

bool Plugin::isMissingFromInstalledRelease(ptr<PluginRepository> repository) const
{
    const std::uint32_t installedRelease = repository->getInstalledVersion();
    // An installed release of 0 means the repository has none, so no product can be missing from
    // it.
    return installedRelease != 0 && !isInRelease(installedRelease);
}

bool Plugin::canInstall(ptr<PluginRepository> repository) const
{
    return !isInstalled() && !isMissingFromInstalledRelease(std::move(repository));
}

Result<std::vector<ptr<PluginTask>>> Plugin::generateInstallTasks(std::uint32_t version,
    ptr<PluginRepository> repository, ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader) const
{
    const Result<const Release*> found = repository->findRelease(version);
    if (!found)
        return Error(L"Unable to generate install tasks").withCause(found.error());
    const Release& release = *found.value();
    // The release's per-product data is keyed by the product id; a release that does not list this
    // product is an error, not an empty task list.
    const auto entry = release.pluginVersionData.find(id);
    if (entry == release.pluginVersionData.end())
        return Error(
            L"Plugin not found in pluginVersionData", { { L"id", id }, { L"version", std::to_wstring(version) } });
    const PluginVersion& versionData = entry->second;

    std::vector<ptr<PluginTask>> tasks;
    // Only formats this version offers are installed, not every format the product has in any
    // release.
    for (const FormatSetting& row : configuration->formatSettings) {
        if (row.enabled && versionData.formats.contains(row.name))
            tasks.push_back(makePtr<PluginInstallationTask>(
                commandClient, dataLoader, displayName, fileName, versionData.packageWindows, row));
    }
    for (const std::wstring& dependency : versionData.dependencies) {
        const auto package = release.dependencies.find(dependency);
        // A dependency the release has no package for is logged and skipped, so the rest of the
        // install still goes ahead.
        if (package == release.dependencies.end()) {
            logWarningLine(L"URL not found for dependency: ", dependency);
            continue;
        }
        tasks.push_back(makePtr<DependencyInstallationTask>(commandClient, dataLoader, dependency, package->second));
    }
    // Last, once the product's files are in place.
    if (!versionData.packagePresets.empty())
        tasks.push_back(makePtr<PresetInstallationTask>(commandClient, dataLoader, displayName,
            versionData.packagePresets, PathLayout::get().factoryPresetsFolder(id).wstring()));
    // Order is format tasks, then dependencies, then presets; the vector is empty when no enabled
    // format or dependency matches.
    return tasks;
}

void Plugin::install(std::uint32_t version, ptr<TaskExecutor> executor, ptr<PluginRepository> repository,
    ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, ptr<ErrorHandler> errorHandler)
{
    Result<std::vector<ptr<PluginTask>>> generated
        = generateInstallTasks(version, std::move(repository), std::move(commandClient), std::move(dataLoader));
    // On failure nothing is queued and taskListChanged does not fire.
    if (!generated) {
        errorHandler->reportError(Severity::Recoverable, generated.error());
        return;
    }
    for (const ptr<PluginTask>& task : generated.value())
        queue(task, *executor);
    taskListChanged.emit(*this);
}

void Plugin::uninstall(ptr<TaskExecutor> executor, ptr<CommandClient> commandClient)
{
    // Uses the product-wide format set, so a format offered only in some other release is still
    // removed.
    for (const FormatSetting& row : configuration->formatSettings) {
        if (row.enabled && hasFormat(row.name))
            queue(makePtr<PluginUninstallationTask>(commandClient, displayName, fileName, row), *executor);
    }
    taskListChanged.emit(*this);
}

void Plugin::queue(const ptr<PluginTask>& task, TaskExecutor& executor)
{
    tasks.push_back(task);
    // The listener is registered before submit, so a task that ends straight away still reaches
    // onTaskFinished.
    task->finished.then(this, &Plugin::onTaskFinished);
    executor.submit(task);
}

void Plugin::onTaskFinished()
{
    for (const ptr<PluginTask>& task : tasks) {
        // Each finished task calls this; any task still not ended stops the rescan, so only the
        // last one to end triggers it.
        if (!hasEnded(task->getState()))
            return;
    }
    // Cleared before the rescan, so hasTasks is already false when installedChanged fires.
    tasks.clear();
    scanInstalled();
}

} // namespace vld
