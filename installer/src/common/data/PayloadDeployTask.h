#pragma once
// Unpacks the offline payload beside the executable into the download cache
// as the self-updater's first task. It always succeeds: a payload that cannot
// be unpacked is logged, and the catalogue load reports what is missing.

#include "common/system/PathLayout.h"
#include "common/system/Task.h"

namespace vld {

class PayloadDeployTask : public Task {
public:
    explicit PayloadDeployTask(PathLayout layout);

protected:
    TaskState doRun() override;

private:
    const PathLayout layout;
};

} // namespace vld
