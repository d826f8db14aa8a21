#pragma once
// One file command as a task: run in this process first and, only when that
// is refused for lack of rights, once through the elevated command client,
// whose reply the later steps wait for. Run it with runToCompletion.

#include "common/system/Ptr.h"
#include "common/system/Result.h"
#include "common/system/Task.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vld {

class CommandClient;

// Whether a command runs in this process first, or goes straight to the
// elevated command client: code that replaces what another account put
// down must become root's, the one owner that every account trusts.
// WhereRunning goes to the client where this run has it running already, and
// else runs as AsNeeded: what an install puts into the data folder for every
// account becomes root's wherever the user granted rights anyway, without
// asking once more for it. Only a client that no longer runs sends such a
// command on to AsNeeded; one that the client answered with an error fails.
enum class Rights { AsNeeded, Elevated, WhereRunning };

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
    // Logs that the running client ended before it did it, and goes on without it.
    TaskState runAsNeeded(const std::wstring& clientFailure);

    CommandClient* client;
    std::vector<std::wstring> tokens;
    Rights rights;
    std::uint32_t requestId = 0;
    bool escalated = false;
    // Sent to a client that was running already; where it ends before it
    // answers, the command goes down the AsNeeded path, so that it fails
    // nowhere it would have succeeded without the client.
    bool onRunningClient = false;
};

// Runs the task to its end: nothing when it succeeded, otherwise its error.
Result<> runCommand(const ptr<CommandTask>& task);

} // namespace vld
