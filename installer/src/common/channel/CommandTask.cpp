#include "common/channel/CommandTask.h"

#include "common/channel/CommandClient.h"
#include "common/channel/ExecuteCommand.h"
#include "common/platform/FileTrust.h"

namespace vld {

const wchar_t* const administratorMustAllow
    = L"Administrator rights were not granted: an administrator must allow this change, which is made for all "
      L"users of the machine.";

namespace {

const wchar_t* const rightsNotAskedFor
    = L"This change is made for all users of the machine and needs administrator rights, which were not asked for.";
const wchar_t* const clientEnded = L"The administrator process ended before the change was made.";

// Why a command with root's rights alone was not done: only a declined
// prompt is the administrator's refusal.
std::wstring notDoneBecause(CommandClient::Absence absence)
{
    switch (absence) {
    case CommandClient::Absence::NeverAsked:
        return rightsNotAskedFor;
    case CommandClient::Absence::Declined:
        return administratorMustAllow;
    case CommandClient::Absence::Ended:
        break;
    }
    return clientEnded;
}

} // namespace

CommandTask::CommandTask(CommandClient* owner, std::vector<std::wstring> commandTokens, Rights commandRights)
    : client(owner)
    , tokens(std::move(commandTokens))
    , rights(commandRights)
{
}

TaskState CommandTask::doRun()
{
    if (!sentToClient) {
        // Root's own process has the rights already.
        const bool asRoot = currentAccount() == 0;
        if (asRoot || rights == Rights::AsNeeded || rights == Rights::Own) {
            std::wstring message;
            const CommandResult result = executeCommand(tokens, message, currentAccount());
            if (result == CommandResult::Ok)
                return TaskState::Succeeded;
            if (result == CommandResult::Failed || asRoot || rights == Rights::Own) {
                setError(Error(message));
                return TaskState::Failed;
            }
        }
        const TaskState sent = send();
        if (sent != TaskState::Running)
            return sent;
    }
    bool success = false;
    std::wstring message;
    const CommandClient::Reply reply = client->receiveResponse(requestId, success, message);
    if (reply == CommandClient::Reply::Open)
        return TaskState::Running;
    if (success)
        return TaskState::Succeeded;
    // What root's client answered with an error stays undone, and so does
    // what it ended before doing: no second prompt, and never the user's rights instead.
    if (rights == Rights::Shared && reply == CommandClient::Reply::NoClient) {
        // It ran when the command went to it: it has ended since, unless it was still asking then.
        message = client->absence() == CommandClient::Absence::Declined ? administratorMustAllow : clientEnded;
    }
    setError(Error(message));
    return TaskState::Failed;
}

TaskState CommandTask::send()
{
    // Looked at when the command runs: the client that the install's first step started counts.
    requestId = rights == Rights::Shared ? client->sendToRunningClient(tokens) : client->sendCommand(tokens);
    if (requestId == 0) {
        const std::optional<CommandClient::Absence> absence
            = rights == Rights::Shared ? client->absence() : std::nullopt;
        setError(
            Error(absence ? notDoneBecause(*absence) : L"Failed to send command message. " + client->pipeErrorText()));
        return TaskState::Failed;
    }
    sentToClient = true;
    return TaskState::Running;
}

bool CommandTask::wasDoneByRoot() const
{
    return getState() == TaskState::Succeeded && (sentToClient || currentAccount() == 0);
}

Result<> runCommand(const ptr<CommandTask>& task)
{
    task->runToCompletion();
    if (task->getState() != TaskState::Succeeded)
        return task->getError();
    return {};
}

} // namespace vld
