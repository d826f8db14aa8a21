/*
 * Works out which paths a removal covers and which rights each one needs, then removes them one by
 * one through the command client, stopping at the first failure. needsRights asks the same
 * questions without running anything.
 */
#include "common/engine/PluginUninstallationTask.h"

#include "common/channel/CommandTask.h"
#include "common/engine/PlaceRights.h"
#include "common/platform/FileTrust.h"
#include "common/system/PathLayout.h"

#include <algorithm>

namespace fs = boost::filesystem;

namespace vld {

namespace {
// The format id for which the item of the same name in the standard AAX folder is removed as well.
constexpr std::int32_t aaxId = 4;
}

PluginUninstallationTask::PluginUninstallationTask(ptr<CommandClient> commandClient, std::wstring displayName,
    std::wstring fileName, FormatSetting format, std::wstring keptPath)
    : displayName(std::move(displayName))
    , fileName(std::move(fileName))
    , format(std::move(format))
    , keptPath(std::move(keptPath))
    , commandClient(std::move(commandClient))
{
}

std::wstring PluginUninstallationTask::getDescription() const
{
    return L"Uninstalling " + displayName + L"...";
}

std::vector<std::wstring> PluginUninstallationTask::removedPaths() const
{
    const std::wstring itemName = fileName + L"." + format.extension;
    std::vector<std::wstring> paths;
    // The format's folder comes first, and the loop stops there unless the format is AAX, which
    // adds the same item name in the standard AAX folder.
    for (const fs::path& folder : { fs::path(format.folder), PathLayout::get().aaxFolder() }) {
        // The item an install has just put in place is left out, so the list may be empty.
        if ((folder / itemName).wstring() != keptPath)
            paths.push_back((folder / itemName).wstring());
        if (format.id != aaxId)
            break;
    }
    return paths;
}

bool PluginUninstallationTask::needsRights() const
{
    if (format.isSharedContent() || refusedFolder(format))
        return false;
    const std::vector<std::wstring> paths = removedPaths();
    // Only an item that exists and whose place needs root's rights makes the removal ask for
    // rights.
    return std::any_of(paths.begin(), paths.end(),
        [](const std::wstring& path) { return ownerOf(path) && placeRightsFor(path) == PlaceRights::Root; });
}

std::optional<Rights> PluginUninstallationTask::rightsToRemove(const std::wstring& path) const
{
    // The engine and banks lie in the data folder, whose sticky folders
    // decide who may remove what.
    if (format.isSharedContent())
        return Rights::AsNeeded;
    // Nothing to remove: the command only checks the path.
    if (!ownerOf(path))
        return Rights::Own;
    // A plain uninstall asks commandRightsFor for elevated rights; an install that keeps its new
    // item asks for shared ones.
    return commandRightsFor(path, keptPath.empty() ? Rights::Elevated : Rights::Shared);
}

TaskState PluginUninstallationTask::doRun()
{
    if (const std::optional<Error> refused = refusedFolder(format))
        return fail(Error(L"Could not remove " + displayName + L".").withCause(*refused));
    for (const std::wstring& path : removedPaths()) {
        const std::optional<Rights> rights = rightsToRemove(path);
        if (!rights)
            return fail(Error(L"Could not remove " + displayName + L".").withCause(nobodyMayWrite(path)));
        const ptr<CommandTask> removal = commandClient->remove(path, *rights);
        removal->runToCompletion();
        if (removal->getState() == TaskState::Failed) {
            // This uses setError rather than fail, so this failure is not logged as a warning
            // here.
            setError(Error(L"Could not remove " + displayName
                + L".\nIf any programs are currently open that may be using any plugins, please close "
                  L"them and try again.")
                         .withCause(removal->getError()));
            return TaskState::Failed;
        }
    }
    return TaskState::Succeeded;
}

} // namespace vld
