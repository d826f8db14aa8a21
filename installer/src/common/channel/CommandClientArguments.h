#pragma once
// The command line of the command client role:
//   --commandClient <parent pid> <pipe name> [--logInfo] [--root <folder>] [--pipeFolder <folder>]
// The elevation prompt clears the environment, so what the client needs of
// its parent's (the root that places the data folder and so the shared log,
// and the folder that holds the parent's pipes) travels as arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vld {

struct CommandClientArguments {
    std::int32_t parentProcessId = 0;
    std::wstring pipeName;
    bool logInfo = false;
    std::optional<std::wstring> root;
    std::optional<std::wstring> pipeFolder;
};

// The arguments after the executable, "--commandClient" first.
std::vector<std::wstring> formatCommandClientArguments(const CommandClientArguments& arguments);
// Empty when the parent's process id or the pipe name is missing or malformed.
std::optional<CommandClientArguments> parseCommandClientArguments(const std::vector<std::wstring>& arguments);

// The whole role: applies the arguments, runs the loop, and returns the exit
// code (0 after the work, 1 without a usable process id or pipe name).
int runCommandClientRole(const std::vector<std::wstring>& arguments);

} // namespace vld
