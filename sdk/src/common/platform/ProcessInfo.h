#pragma once
// Identity of the running process and thread, and the debugger output.

#include <cstdint>
#include <optional>
#include <string>

namespace vld {

std::uint32_t currentProcessId();
std::uint32_t currentThreadId();
// The user on whose behalf this process runs: the one who asked the
// elevation prompt for it (which says so itself), else the real user.
std::uint32_t invokingUserId();

// Empty when the variable is not set.
std::optional<std::wstring> environmentVariable(const char* name);
void setEnvironmentVariable(const char* name, const std::wstring& value);

// Where a developer watches the program's lines as they happen (standard error here).
void writeDebugOutput(const std::wstring& text);

} // namespace vld
