#pragma once
// The outcome of one file command. Only PermissionDenied sends a command on
// to the elevated command client; every other failure is final.

#include <cstdint>

namespace vld {

enum class CommandResult : std::int32_t { Ok = 0, Failed = 1, PermissionDenied = 2 };

} // namespace vld
