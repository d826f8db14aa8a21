/*
 * Runs the elevated command client. runCommandClient sets the peer check, opens the pipes and
 * hands them to serve, which reads one request per pass and passes it to handleMessage. After each
 * pass it checks the parent, the idle clock and both pipe halves. handleMessage splits off the
 * request id, runs the command for the parent's user and answers through sendReply. An exception
 * thrown anywhere ends the client, and the pipes are closed on every way out.
 */
#include "common/channel/RunCommandClient.h"

#include "common/channel/ExecuteCommand.h"
#include "common/platform/SystemInfo.h"
#include "common/system/Log.h"

#include <thread>

namespace vld {

namespace {

constexpr auto wakeUpInterval = std::chrono::milliseconds(100);
constexpr auto idleLimit = std::chrono::seconds(900);

bool eitherHalfClosed(const CommandPipes& pipes)
{
    return pipes.sendState() == NamedPipeState::Closed || pipes.receiveState() == NamedPipeState::Closed;
}

void serve(CommandPipes& pipes, const CommandClientIdentity& parent, const CommandClientClock& now)
{
    // Checked before the loop, so a failed open is logged as such and not as a dead pipe.
    if (eitherHalfClosed(pipes)) {
        logWarningLine(L"Failed to open message queue: ", pipes.errorText());
        return;
    }
    // Idle time counts from entry, so a parent that never sends still ends the client.
    auto lastMessage = now();
    for (;;) {
        std::wstring text;
        if (pipes.readMessage(text)) {
            if (!handleMessage(text, parent, pipes)) {
                logInfo(L"Termination requested. Closing.");
                return;
            }
            lastMessage = now();
        }
        // The sleep follows every pass, so at most one request is handled per 100 ms wake-up.
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + wakeUpInterval);
        if (!isProcessRunning(parent.parentProcessId)) {
            logInfo(L"Parent process is dead. Closing.");
            return;
        }
        // Measured on the injected clock, so time can be advanced without waiting; only strictly
        // more than 900 s ends the client.
        if (now() - lastMessage > idleLimit) {
            logInfo(L"Shutting down due to inactivity.");
            return;
        }
        if (eitherHalfClosed(pipes)) {
            logInfo(L"Pipe is dead. Closing.");
            return;
        }
    }
}

} // namespace

void runCommandClient(const std::wstring& pipeName, const CommandClientIdentity& parent, const CommandClientClock& now)
{
    CommandPipes pipes;
    try {
        logInfoLine(L"Starting command client. pipe:", pipeName, L" parent pid:", parent.parentProcessId);
        // Whoever else reaches the parent's pipes, or puts their own in their place, is turned away.
        pipes.setPeerCheck([parent](const PeerCredentials& peer) {
            return peer.processId == parent.parentProcessId && peer.userId == parent.parentUserId;
        });
        openPipes(pipes, pipeName);
        serve(pipes, parent, now);
    } catch (const std::exception& error) {
        logWarningLine(L"Unknown error: ", error.what());
    } catch (...) {
        logWarning(L"Unknown error. :(");
    }
    pipes.close();
}

bool handleMessage(const std::wstring& text, const CommandClientIdentity& parent, CommandPipes& pipes)
{
    std::vector<std::wstring> tokens = splitMessage(text);
    // An id and a command are both needed; a broken message is logged and the client keeps
    // serving.
    if (tokens.size() < 2) {
        logWarningLine(L"Received broken message: ", commandListForm(tokens));
        return true;
    }
    logInfoLine(L"Received message: ", commandListForm(tokens));
    const std::uint32_t id = parseRequestId(tokens[0]);
    tokens.erase(tokens.begin());
    // After the id is erased, tokens[0] is the command name.
    if (tokens[0] == L"term")
        return false;
    std::wstring message;
    const CommandResult result = executeCommand(tokens, message, parent.parentUserId);
    sendReply(pipes, id, result == CommandResult::Ok, message);
    return true;
}

void sendReply(CommandPipes& pipes, std::uint32_t id, bool success, const std::wstring& message)
{
    const std::vector<std::wstring> tokens { std::to_wstring(id), success ? L"success" : L"error", message };
    if (success)
        logInfo(commandListForm(tokens).c_str());
    else
        logWarning(commandListForm(tokens).c_str());
    // Fields are NUL-separated: the id, "success" or "error", then the message, e.g. 7\0success\0
    // for request 7 with an empty message.
    pipes.writeMessage(std::wstring(tokens[0]) + L'\0' + tokens[1] + L'\0' + tokens[2]);
}

} // namespace vld
