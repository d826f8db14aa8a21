#include "common/engine/RightsFirstTask.h"

#include "common/channel/CommandTask.h"
#include "common/engine/PluginTask.h"
#include "common/platform/FileTrust.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"

#include <algorithm>

namespace vld {

RightsFirstTask::RightsFirstTask(ptr<CommandClient> commandClient, std::vector<ptr<InstallerTask>> steps)
    : commandClient(std::move(commandClient))
    , steps(std::move(steps))
{
}

std::wstring RightsFirstTask::getDescription() const
{
    return steps.empty() ? std::wstring() : steps.front()->getDescription();
}

bool RightsFirstTask::anyStepNeedsRights() const
{
    return std::any_of(steps.begin(), steps.end(), [](const ptr<InstallerTask>& step) {
        const auto* pluginStep = dynamic_cast<const PluginTask*>(step.get());
        return pluginStep && pluginStep->needsRights();
    });
}

TaskState RightsFirstTask::doRun()
{
    const std::wstring dataFolder = PathLayout::get().dataFolder;
    // Root's own run has the rights already.
    if (currentAccount() == 0 || dataFolder.empty())
        return TaskState::Succeeded;
    // Looked at when the install begins: the steps queued before it have ended.
    const bool asks = anyStepNeedsRights();
    if (!asks && !commandClient->isClientRunning())
        return TaskState::Succeeded;
    const ptr<CommandTask> made
        = commandClient->createFolder(dataFolder, asks ? Rights::Elevated : Rights::WhereRunning);
    made->runToCompletion();
    if (made->getState() != TaskState::Succeeded)
        logWarningLine(L"Could not prepare the data folder through the command client: ", made->getError().toString());
    return TaskState::Succeeded;
}

} // namespace vld
