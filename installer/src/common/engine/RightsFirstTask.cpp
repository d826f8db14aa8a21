/*
 * doRun returns Running while any package step is still fetching, then decides once whether root's
 * client is needed and makes the data folder through it. The steps are the same objects the
 * executor runs afterwards, so the fetches started here serve them.
 */
#include "common/engine/RightsFirstTask.h"

#include "common/channel/CommandTask.h"
#include "common/engine/PackageTask.h"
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
    for (const ptr<InstallerTask>& step : steps) {
        const auto* packageStep = dynamic_cast<const PackageTask*>(step.get());
        if (packageStep && packageStep->isFetching())
            return step->getDescription();
    }
    return steps.empty() ? std::wstring() : steps.front()->getDescription();
}

bool RightsFirstTask::fetching()
{
    bool underWay = false;
    for (const ptr<InstallerTask>& step : steps) {
        auto* packageStep = dynamic_cast<PackageTask*>(step.get());
        if (!packageStep)
            continue;
        // Fetches start only on the first call; later calls only check isFetching.
        if (!fetchesStarted)
            packageStep->startFetch();
        // Each step's startFetch comes before this check, so every package step is started even
        // after one is found under way.
        underWay = underWay || packageStep->isFetching();
    }
    fetchesStarted = true;
    return underWay;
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
    if (fetching())
        return TaskState::Running;
    const std::wstring dataFolder = PathLayout::get().dataFolder;
    // Root's own run has the rights already.
    if (currentAccount() == 0 || dataFolder.empty())
        return TaskState::Succeeded;
    // Looked at once the packages are there and the steps queued before have
    // ended: whether a step writes follows from what it would put in place.
    if (!anyStepNeedsRights())
        return TaskState::Succeeded;
    const ptr<CommandTask> made = commandClient->createFolder(dataFolder, Rights::Elevated);
    made->runToCompletion();
    // A failure here is only logged: the steps that then lack rights fail on their own.
    if (made->getState() != TaskState::Succeeded)
        logWarningLine(L"Could not prepare the data folder through the command client: ", made->getError().toString());
    return TaskState::Succeeded;
}

} // namespace vld
