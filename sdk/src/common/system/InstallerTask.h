#pragma once
// The kind of task the executors accept: one that can tell the user how far
// it has come and what it is doing.

#include "common/system/Task.h"

#include <string>

namespace vld {

class InstallerTask : public Task {
public:
    // 0 to 1; 0 when the task cannot measure it. Called from the main thread
    // while a step may be running on a worker.
    virtual float getProgress() const = 0;
    // Shown while the task runs; may be empty. Same threading as getProgress.
    virtual std::wstring getDescription() const = 0;
    // A task whose owner reports its failure; executors then stay silent, so
    // that the user hears of one failure once.
    virtual bool reportsOwnFailure() const { return false; }
};

} // namespace vld
