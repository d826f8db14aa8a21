#pragma once
// An install task that starts with its package: the first step asks the data
// loader for it, the task waits while it comes into the download cache, and
// a failed fetch becomes the task's error. A cached file that is not the
// account's own is downloaded afresh by the download itself
// (common/system/DownloadTask.h), not checked here.

#include "common/data/DataLoader.h"
#include "common/engine/PluginTask.h"

#include <optional>

namespace vld {

class PackageTask : public PluginTask {
public:
    // The fetch fills 0 to 0.9; the rest comes with the end of the task.
    float getProgress() const override;
    // Starts the fetch ahead of the task's run, where it has not started and
    // the task is not refused: an install decides on rights once all its
    // packages are there.
    void startFetch();
    // Whether the fetch has started and not ended.
    bool isFetching() const;

protected:
    // reuse shares a fetch of the same package that is still around.
    PackageTask(ptr<DataLoader> dataLoader, std::wstring package, bool reuse);

    // Running until the fetch has ended; then Succeeded, or Failed with
    // failureMessage as the task's error and the fetch's error as its cause.
    // A refused task fails at once, with the refusal as the cause.
    TaskState fetchPackage(const std::wstring& failureMessage);
    // Why the task could not use its package wherever it came from: then
    // nothing is downloaded for it.
    virtual std::optional<Error> refusal() const { return std::nullopt; }
    // Null until the first step; any thread.
    ptr<FileFuture> fetchedPackage() const;
    // The fetch once it has succeeded, else null: a step whose package did
    // not come fails without writing anything.
    ptr<FileFuture> arrivedPackage() const;

    const std::wstring package;

private:
    ptr<DataLoader> dataLoader;
    bool reuse;
    // Set once by the first step, read on the main thread: atomic access only.
    ptr<FileFuture> future;
};

} // namespace vld
