#include "common/channel/CommandTask.h"

#include "common/channel/CommandClient.h"
#include "common/channel/ExecuteCommand.h"
#include "common/platform/FileTrust.h"

namespace vld {

CommandTask::CommandTask(CommandClient* owner, std::vector<std::wstring> commandTokens, Rights rights)
    : client(owner)
    , tokens(std::move(commandTokens))
    // Root's own process has the rights already.
    , escalated(rights == Rights::Elevated && currentAccount() != 0)
{
}

TaskState CommandTask::doRun()
{
    if (!escalated) {
        std::wstring message;
        switch (executeCommand(tokens, message, currentAccount())) {
        case CommandResult::Ok:
            return TaskState::Succeeded;
        case CommandResult::Failed:
            setError(Error(message));
            return TaskState::Failed;
        case CommandResult::PermissionDenied:
            escalated = true;
            break;
        }
    }
    if (requestId == 0) {
        requestId = client->sendCommand(tokens);
        if (requestId == 0) {
            setError(Error(L"Failed to send command message. " + client->pipeErrorText()));
            return TaskState::Failed;
        }
    }
    bool success = false;
    std::wstring message;
    if (!client->receiveResponse(requestId, success, message))
        return TaskState::Running;
    if (success)
        return TaskState::Succeeded;
    setError(Error(message));
    return TaskState::Failed;
}

Result<> runCommand(const ptr<CommandTask>& task)
{
    task->runToCompletion();
    if (task->getState() != TaskState::Succeeded)
        return task->getError();
    return {};
}

} // namespace vld
