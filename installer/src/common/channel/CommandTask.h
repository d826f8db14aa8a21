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
enum class Rights { AsNeeded, Elevated };

class CommandTask : public Task {
public:
    // The client outlives its tasks; the task keeps no hold on it.
    CommandTask(CommandClient* client, std::vector<std::wstring> tokens, Rights rights = Rights::AsNeeded);

    const std::vector<std::wstring>& getTokens() const { return tokens; }

protected:
    TaskState doRun() override;

private:
    CommandClient* client;
    std::vector<std::wstring> tokens;
    std::uint32_t requestId = 0;
    bool escalated = false;
};

// Runs the task to its end: nothing when it succeeded, otherwise its error.
Result<> runCommand(const ptr<CommandTask>& task);

} // namespace vld
