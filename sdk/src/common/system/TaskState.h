#pragma once
// Where a task stands: still to run (NotStarted, Running) or ended.

#include <cstdint>

namespace vld {

enum class TaskState : std::int32_t {
    NotStarted = 0,
    // Also what a step returns when it wants to be called again.
    Running = 1,
    Succeeded = 2,
    // The task's Error says why.
    Failed = 3,
    Cancelled = 4,
};

inline bool hasEnded(TaskState state)
{
    return state == TaskState::Succeeded || state == TaskState::Failed || state == TaskState::Cancelled;
}

} // namespace vld
