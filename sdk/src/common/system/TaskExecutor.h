#pragma once
// Where the installer's own jobs go, and where screens look for the jobs
// still open and how far they are. Main thread only.

#include "common/system/InstallerTask.h"
#include "common/system/Ptr.h"

#include <vector>

namespace vld {

class TaskExecutor {
public:
    virtual ~TaskExecutor() = default;

    virtual void submit(ptr<InstallerTask> task) = 0;
    virtual void stop() = 0;
    // The submitted tasks whose `finished` has not fired yet, in order of submission.
    virtual const std::vector<ptr<InstallerTask>>& getTasks() const = 0;
    virtual float getProgress() const = 0;
};

} // namespace vld
