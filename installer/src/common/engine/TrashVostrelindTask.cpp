/*
 * Builds the list of names to delete from a fixed table, the configuration file's spellings found
 * on disk and each product's settings names, then removes each entry that exists through the
 * command channel. Product ids and file names are copied in the constructor, so doRun reads no
 * catalogue state. Failed paths are collected and reported together in one error.
 */
#include "common/engine/TrashVostrelindTask.h"

#include "common/channel/PathRemoval.h"
#include "common/engine/CatalogueNames.h"
#include "common/engine/PluginRepository.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/TextHelpers.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// Files and folders of the program, in the order they are deleted. The
// configuration file's entry stands for every spelling of its name.
const wchar_t* const knownEntries[] = { L"banks", L"cache", L"dependencies", L"presets", L"tmp", L"affiliate",
    L"browsers.conf", L"index.json", L"installer.old", L"installer.update", L"installer.update.meta",
    L"installer.update.part", L"vostrelind.conf", L"installer.conf", L"session", L"sync.stamp" };

// Compared with each data-folder entry's lowercased name, and also the key by which entries()
// spots the table's configuration entry, compared by content.
const std::wstring configurationEntry = L"vostrelind.conf";

// The configuration file is written "vostreLind.conf"; the name is the same
// to the program whatever its case, as it was on the system it came from.
std::vector<fs::path> configurationFiles(const fs::path& dataFolder)
{
    std::vector<fs::path> names;
    boost::system::error_code error;
    // A listing error ends the loop quietly, so an unreadable folder yields no spellings.
    for (fs::directory_iterator entry(dataFolder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (toLower(pathText(name)) == configurationEntry)
            names.push_back(name);
    }
    // Sorted so that the deletion order does not depend on the directory's listing order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TrashVostrelindTask::TrashVostrelindTask(ptr<CommandClient> commandClient, ptr<PluginRepository> repository)
    : commandClient(std::move(commandClient))
    , repository(std::move(repository))
{
    // One pair of id and file name per plugin, in the repository's order.
    for (const ptr<Plugin>& plugin : this->repository->getPlugins())
        products.emplace_back(plugin->id, plugin->fileName);
}

std::vector<fs::path> TrashVostrelindTask::entries() const
{
    const fs::path dataFolder = PathLayout::get().dataFolder;
    std::vector<fs::path> names;
    for (const wchar_t* entry : knownEntries) {
        if (entry == configurationEntry) {
            const std::vector<fs::path> spellings = configurationFiles(dataFolder);
            names.insert(names.end(), spellings.begin(), spellings.end());
        } else {
            names.emplace_back(entry);
        }
    }
    for (const auto& [id, fileName] : products) {
        // Each product adds up to three names: id "synth" with file name "Synth" gives synth.conf,
        // synth.midi.conf and Synth.conf.
        if (isPlainPathElement(id)) {
            names.emplace_back(id + L".conf");
            names.emplace_back(id + L".midi.conf");
        } else {
            logWarningLine(L"Not deleting the settings of product '", id, L"': its id is not a plain file name");
        }
        if (isPlainPathElement(fileName))
            names.emplace_back(fileName + L".conf");
        else
            logWarningLine(L"Not deleting the settings of product '", id, L"': its file name '", fileName,
                L"' is not a plain file name");
    }
    return names;
}

TaskState TrashVostrelindTask::doRun()
{
    // Whoever failed has reported it; the data folder stays for another attempt.
    if (std::any_of(prerequisites.begin(), prerequisites.end(),
            [](const ptr<InstallerTask>& task) { return task->getState() != TaskState::Succeeded; }))
        return TaskState::Cancelled;
    const fs::path dataFolder = PathLayout::get().dataFolder;
    std::vector<std::wstring> failedPaths;
    for (const fs::path& entry : entries()) {
        const fs::path path = dataFolder / entry;
        boost::system::error_code error;
        // Missing entries and entries whose status cannot be read are skipped, not counted as
        // failures; symlink_status looks at a link itself, not its target.
        if (fs::symlink_status(path, error).type() == fs::file_not_found || error)
            continue;
        // A failed removal is noted and logged, and the loop goes on to the next entry.
        if (const std::optional<Error> failure = removePath(*commandClient, path)) {
            failedPaths.push_back(pathText(path));
            Error warning(L"Failed to delete Vostrelind data folder.");
            warning.setCause(*failure);
            logWarningLine(warning.toString());
        }
    }
    if (failedPaths.empty())
        return TaskState::Succeeded;
    Error error(L"Some files could not be removed.");
    // All failed paths go into one entry, one per line.
    error.addEntry(L"Paths", join(failedPaths, L"\n"));
    setError(std::move(error));
    return TaskState::Failed;
}

} // namespace vld
