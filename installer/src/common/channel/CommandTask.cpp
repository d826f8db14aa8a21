#include "common/channel/CommandTask.h"

#include "common/channel/CommandClient.h"
#include "common/channel/ExecuteCommand.h"
#include "common/platform/FileTrust.h"
#include "common/system/Log.h"

namespace vld {

CommandTask::CommandTask(CommandClient* owner, std::vector<std::wstring> commandTokens, Rights commandRights)
    : client(owner)
    , tokens(std::move(commandTokens))
    , rights(commandRights)
    // Root's own process has the rights already.
    , escalated(commandRights == Rights::Elevated && currentAccount() != 0)
{
}

TaskState CommandTask::doRun()
{
    if (rights == Rights::WhereRunning) {
        // Looked at when the command runs: a client that an earlier step of
        // this run started counts.
        rights = Rights::AsNeeded;
        if (currentAccount() != 0) {
            requestId = client->sendToRunningClient(tokens);
            onRunningClient = requestId != 0;
            escalated = onRunningClient;
        }
    }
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
    const CommandClient::Reply reply = client->receiveResponse(requestId, success, message);
    if (reply == CommandClient::Reply::Open)
        return TaskState::Running;
    if (success)
        return TaskState::Succeeded;
    // What root's client answered with an error stays undone: done with the
    // user's rights instead, it would become the user's in a place every account shares.
    if (onRunningClient && reply == CommandClient::Reply::NoClient)
        return runAsNeeded(message);
    setError(Error(message));
    return TaskState::Failed;
}

bool CommandTask::wasDoneByRoot() const
{
    return getState() == TaskState::Succeeded && (escalated || currentAccount() == 0);
}

TaskState CommandTask::runAsNeeded(const std::wstring& clientFailure)
{
    logWarningLine(
        L"The command client did not run ", commandListForm(tokens), L" (", clientFailure, L"): running it without it");
    onRunningClient = false;
    escalated = false;
    requestId = 0;
    return TaskState::Running;
}

Result<> runCommand(const ptr<CommandTask>& task)
{
    task->runToCompletion();
    if (task->getState() != TaskState::Succeeded)
        return task->getError();
    return {};
}

} // namespace vld
