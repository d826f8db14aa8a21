// The issue scan behind the fix screen: what it looks for and the results it
// keeps for the whole process.

#include "common/screens/FixScreen.h"

#include "common/data/DataFolderPreparation.h"
#include "common/engine/Configuration.h"
#include "common/engine/Plugin.h"
#include "common/engine/PluginFileVersion.h"
#include "common/engine/PluginRepository.h"
#include "common/system/FileOperations.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <exception>

namespace fs = boost::filesystem;

namespace vld {

bool FixScreen::issueScanDone = false;
std::vector<fs::path> FixScreen::oldBundleFiles;
std::vector<fs::path> FixScreen::duplicateFiles;
std::set<ptr<Plugin>> FixScreen::inconsistentPlugins;
std::set<std::wstring> FixScreen::missingFileTexts;

namespace {

// Ordered element by element, so a folder sorts right before its subfolders.
using FolderSet = std::set<fs::path>;

const std::wstring oldBundleName = L"Plenarch";
// Releases of the former bundle up to this one are no longer supported.
const std::uint32_t lastUnsupportedBundleVersion = packVersion(2, 0, 12);

// A folder written with a trailing separator is the same folder.
fs::path normalFolder(const fs::path& folder)
{
    const fs::path normal = folder.lexically_normal();
    return normal.filename() == "." ? normal.parent_path() : normal;
}

// One level deep. Folders holding "Contents" are plug-in bundles, not folders
// that plug-ins were put in.
void addPlainSubfolders(const fs::path& folder, FolderSet& scanFolders)
{
    boost::system::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        boost::system::error_code statusError;
        if (fs::is_directory(entry->path(), statusError) && !hasFileStatus(entry->path() / "Contents"))
            scanFolders.insert(normalFolder(entry->path()));
    }
}

// Bundles are folders, which carry no stamp; the plug-in file inside does.
// Any other candidate without a name is read as an AAX bundle too, which it
// is not, so it counts as unstamped whatever its own version says.
fs::path bundledPluginFile(const fs::path& candidate)
{
    if (candidate.extension() == ".vst3")
        return pluginVersionFile(candidate);
    return candidate / "Contents" / "x64" / (oldBundleName + L".aaxplugin");
}

bool isUnsupportedBundleFile(const fs::path& candidate)
{
    VersionInfo info = readVersionInfoStrings(candidate);
    if (info.productName.empty())
        info = readVersionInfoStrings(bundledPluginFile(candidate));
    // Today's product keeps the bundle's file names and names itself in its stamp.
    if (info.productName == oldBundleName)
        return false;
    return info.version <= lastUnsupportedBundleVersion;
}

bool scanForIssues(const ptr<PluginRepository>& repository, const ptr<CommandClient>& commandClient,
    const Configuration& configuration, const ptr<DataLoader>& dataLoader, bool stopAtFirstInconsistent)
{
    FixScreen::issueScanDone = true;
    std::uint32_t release = repository->getInstalledVersion();
    FixScreen::duplicateFiles.clear();
    FixScreen::oldBundleFiles.clear();

    const PathLayout& layout = PathLayout::get();
    std::vector<std::wstring> extensions;
    FolderSet configuredFolders { normalFolder(layout.dataFolder) };
    for (const FormatSetting& row : configuration.formatSettings) {
        if (row.enabled)
            configuredFolders.insert(normalFolder(row.folder));
        extensions.push_back(row.extension);
    }
    // The AAX root and the maker's folder in it belong to us whatever the
    // configuration says; the VST3 root is shared with everyone else's plug-ins.
    FolderSet scanFolders { normalFolder(layout.aaxFolder()), normalFolder(layout.vst3Folder()) };
    configuredFolders.insert(normalFolder(layout.aaxFolder()));
    configuredFolders.insert(normalFolder(layout.aaxFolder() / makerName));
    for (const FormatSetting& row : configuration.formatSettings) {
        if (!row.enabled)
            continue;
        scanFolders.insert(normalFolder(row.folder));
        addPlainSubfolders(row.folder, scanFolders);
    }

    bool foundOldBundle = false;
    for (const fs::path& folder : scanFolders) {
        for (const std::wstring& extension : extensions) {
            const fs::path candidate = folder / (oldBundleName + L"." + extension);
            if (hasFileStatus(candidate) && isUnsupportedBundleFile(candidate)) {
                FixScreen::oldBundleFiles.push_back(candidate);
                foundOldBundle = true;
            }
        }
        if (configuredFolders.contains(folder))
            continue;
        for (const ptr<Plugin>& plugin : repository->getPlugins()) {
            for (const std::wstring& extension : extensions) {
                const fs::path candidate = folder / (plugin->fileName + L"." + extension);
                if (hasFileStatus(candidate))
                    FixScreen::duplicateFiles.push_back(candidate);
            }
        }
    }

    // Without the engine, the products that are installed tell the release.
    if (release == 0) {
        for (const ptr<Plugin>& plugin : repository->getPlugins())
            release = std::max(release, plugin->installedVersion);
    }
    FixScreen::inconsistentPlugins.clear();
    FixScreen::missingFileTexts.clear();
    for (const ptr<Plugin>& plugin : repository->getPlugins()) {
        if (plugin->id != enginePluginId && !plugin->isInstalled())
            continue;
        const auto tasks = plugin->generateInstallTasks(release, repository, commandClient, dataLoader);
        if (tasks) {
            for (const ptr<PluginTask>& task : tasks.value()) {
                const std::wstring missing = task->checkMissingFiles();
                if (missing.empty())
                    continue;
                FixScreen::inconsistentPlugins.insert(plugin);
                FixScreen::missingFileTexts.insert(missing);
            }
        }
        if (stopAtFirstInconsistent && !FixScreen::inconsistentPlugins.empty())
            break;
    }
    return foundOldBundle;
}

} // namespace

bool FixScreen::detectIssues(ptr<PluginRepository> repository, ptr<CommandClient> commandClient,
    ptr<Configuration> configuration, ptr<DataLoader> dataLoader, bool stopAtFirstInconsistent, bool force)
{
    if (issueScanDone && !force)
        return false;
    try {
        return scanForIssues(repository, commandClient, *configuration, dataLoader, stopAtFirstInconsistent);
    } catch (const std::exception& exception) {
        logInfoLine("std::exception caught during fix screen scan: ", exception.what());
    } catch (...) {
        logInfoLine("Unknown exception caught during fix screen scan.");
    }
    return false;
}

bool FixScreen::hasIssues()
{
    return oldDataFolderExists() || isSystemUnsupported() || !duplicateFiles.empty() || !oldBundleFiles.empty()
        || !inconsistentPlugins.empty();
}

bool FixScreen::oldDataFolderExists()
{
    const std::wstring path = oldDataFolderPath();
    return !path.empty() && hasFileStatus(path);
}

} // namespace vld
