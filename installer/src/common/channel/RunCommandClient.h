#pragma once
// The command client's loop: it executes the requests of the installer that
// started it and answers each one. It wakes every 100 ms and ends on "term",
// when its parent dies, after 900 s without a request, or when a pipe half
// closes. Only the parent's process, running as the parent's user, may be on
// the other end of the pipes.

#include "common/channel/CommandPipes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vld {

struct CommandClientIdentity {
    std::int32_t parentProcessId = 0;
    // The user the parent runs as: the one who asked for the elevation.
    std::uint32_t parentUserId = 0;
};

// The idle limit is measured on `now`; the client's own role passes the steady clock.
using CommandClientClock = std::function<std::chrono::steady_clock::time_point()>;

void runCommandClient(const std::wstring& pipeName, const CommandClientIdentity& parent,
    const CommandClientClock& now = std::chrono::steady_clock::now);

// Handles one received request, for the parent's user; false when the client
// is to end. Throws when the id is not a number.
bool handleMessage(const std::wstring& text, const CommandClientIdentity& parent, CommandPipes& pipes);
void sendReply(CommandPipes& pipes, std::uint32_t id, bool success, const std::wstring& message);

} // namespace vld
