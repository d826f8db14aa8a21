#pragma once
// The installer's side of the command channel: one per installer process.
// Makes the CommandTasks, starts the elevated command client when a command
// first needs it (one confirmation by the user per start, a new pipe pair
// each time), numbers the requests and matches the replies to them.
//
// Thread-safe: tasks run on workers and on the main thread; one recursive
// mutex guards the ids, the client process and the pipes. A declined or ended
// client stays in place, failing every escalated command, until
// dropExitedHelper; ensureProcess starts a new one over an exited client.

#include "common/channel/CommandPipes.h"
#include "common/channel/CommandTask.h"
#include "common/channel/ExpectedPeer.h"
#include "common/platform/Process.h"
#include "common/system/Ptr.h"
#include "common/system/Result.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vld {

class CommandClient {
public:
    // Elevated starts go through the launcher; the default is launchProcess.
    explicit CommandClient(ProcessLauncher launcher = {});
    CommandClient(const CommandClient&) = delete;
    CommandClient& operator=(const CommandClient&) = delete;
    // Sends "term" to a running client, then closes the pipes without waiting for it.
    ~CommandClient();

    ptr<CommandTask> createFolder(const std::wstring& folder, Rights rights = Rights::AsNeeded);
    ptr<CommandTask> unzip(const std::wstring& zipFile, const std::wstring& prefix, const std::wstring& targetFolder,
        Rights rights = Rights::AsNeeded);
    ptr<CommandTask> copy(const std::wstring& source, const std::wstring& target, Rights rights = Rights::AsNeeded);
    ptr<CommandTask> move(const std::wstring& source, const std::wstring& target, Rights rights = Rights::AsNeeded);
    ptr<CommandTask> remove(const std::wstring& path, Rights rights = Rights::AsNeeded);
    ptr<CommandTask> relax(const std::wstring& path);

    // The request id, or 0 when nothing could be sent.
    std::uint32_t sendCommand(const std::vector<std::wstring>& tokens);
    // How far the reply to a request has come.
    enum class Reply {
        Open,
        // By the client's answer, or by a pipe or message that broke.
        Settled,
        // As failed without an answer: no client runs (declined, not started or ended).
        NoClient,
    };
    // Once settled, with success and message.
    Reply receiveResponse(std::uint32_t requestId, bool& success, std::wstring& message);
    // As sendCommand, to a client that this run started and that still runs;
    // 0 where there is none, and none is started.
    std::uint32_t sendToRunningClient(const std::vector<std::wstring>& tokens);
    // What became of the client where none that this run started runs.
    enum class Absence {
        // Nobody was asked for administrator rights: no client was started,
        // or its start failed before a prompt.
        NeverAsked,
        // The prompt for administrator rights was declined.
        Declined,
        // It ran and has ended: crashed, killed or idle too long.
        Ended,
    };
    // Nothing while the client runs.
    std::optional<Absence> absence();
    void ensureProcess();
    // Forgets a client that is not running, so the next escalation starts (and asks) anew.
    void dropExitedHelper();

    std::wstring pipeErrorText() const;

private:
    // Whether a client that this run started runs now.
    bool isClientRunning();
    ptr<CommandTask> makeTask(std::vector<std::wstring> tokens, Rights rights = Rights::AsNeeded);
    // Under the mutex, to the client already in place.
    std::uint32_t sendRequest(const std::vector<std::wstring>& tokens);
    // The copy of this program that the client runs from, made in the folder
    // at the first start; empty when it cannot be made.
    boost::filesystem::path clientProgramIn(const Result<boost::filesystem::path>& folder);

    std::uint32_t nextRequestId = 1;
    ptr<Process> clientProcess;
    mutable std::recursive_mutex mutex;
    CommandPipes pipes;
    ProcessLauncher launcher;
    ptr<ExpectedPeer> expectedPeer;
    boost::filesystem::path clientProgram;
};

} // namespace vld
