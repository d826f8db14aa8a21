#include "common/engine/PluginUninstallationTask.h"

#include "common/channel/CommandTask.h"
#include "common/system/PathLayout.h"

#include <vector>

namespace fs = boost::filesystem;

namespace vld {

namespace {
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

TaskState PluginUninstallationTask::doRun()
{
    const std::wstring itemName = fileName + L"." + format.extension;
    std::vector<std::wstring> paths { (fs::path(format.folder) / itemName).wstring() };
    if (format.id == aaxId)
        paths.push_back((PathLayout::get().aaxFolder() / itemName).wstring());

    for (const std::wstring& path : paths) {
        if (path == keptPath)
            continue;
        const ptr<CommandTask> removal = commandClient->remove(path);
        removal->runToCompletion();
        if (removal->getState() == TaskState::Failed) {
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
