#pragma once
// Identity of the running process and thread, and the debugger output.

#include <cstdint>
#include <string>

namespace vld {

std::uint32_t currentProcessId();
std::uint32_t currentThreadId();

// Where a developer watches the program's lines as they happen (standard error here).
void writeDebugOutput(const std::wstring& text);

} // namespace vld
