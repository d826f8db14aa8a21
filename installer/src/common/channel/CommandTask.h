#pragma once
// One file command as a task, run in this process or through the elevated
// command client as its Rights say; the task waits for the client's reply.
// Run it with runToCompletion.

#include "common/system/Ptr.h"
#include "common/system/Result.h"
#include "common/system/Task.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vld {

class CommandClient;

// Whose rights a command runs with.
enum class Rights {
    // This process's first, and the elevated command client's (started where
    // none runs) only where that is refused for lack of rights.
    AsNeeded,
    // Straight to the elevated command client, started where none runs: code
    // that replaces what another account put down must become root's, the
    // one owner that every account trusts.
    Elevated,
    // This process's alone: a folder of the user's own, where nothing may become root's.
    Own,
    // Root's alone, for what every account loads or saves into: through the
    // client that the install's first step started, never a new one, which
    // would ask a second time. Where none runs (nobody was asked, the prompt
    // was declined, or the client ended) the command fails, saying which:
    // done with the user's rights, it would become the user's in a place
    // every account shares.
    Shared,
};

// The reason a Shared command failed where the prompt for administrator rights was declined.
extern const wchar_t* const administratorMustAllow;

class CommandTask : public Task {
public:
    // The client outlives its tasks; the task keeps no hold on it.
    CommandTask(CommandClient* client, std::vector<std::wstring> tokens, Rights commandRights = Rights::AsNeeded);

    const std::vector<std::wstring>& getTokens() const { return tokens; }
    // Once succeeded: whether root did it, through the client or as this process.
    bool wasDoneByRoot() const;

protected:
    TaskState doRun() override;

private:
    // Sends the command to the client, which Shared commands never start.
    TaskState send();

    CommandClient* client;
    std::vector<std::wstring> tokens;
    Rights rights;
    std::uint32_t requestId = 0;
    bool sentToClient = false;
};

// Runs the task to its end: nothing when it succeeded, otherwise its error.
Result<> runCommand(const ptr<CommandTask>& task);

} // namespace vld
