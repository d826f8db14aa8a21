/*
 * Keeps the single download of a task's package in an atomically shared future, started early by
 * startFetch or by the first step through fetchPackage, and reports progress, arrival and failure
 * from it.
 */
#include "common/engine/PackageTask.h"

#include "common/engine/CatalogueNames.h"

namespace vld {

PackageTask::PackageTask(ptr<DataLoader> dataLoader, std::wstring package, bool reuse)
    : package(std::move(package))
    , dataLoader(std::move(dataLoader))
    , reuse(reuse)
{
}

float PackageTask::getProgress() const
{
    const ptr<FileFuture> fetch = fetchedPackage();
    // A fetch at 0.5 shows as 0.45.
    return fetch ? fetch->getProgress() * 0.9f : 0.0f;
}

ptr<FileFuture> PackageTask::fetchedPackage() const
{
    return boost::atomic_load(&future);
}

ptr<FileFuture> PackageTask::arrivedPackage() const
{
    ptr<FileFuture> fetch = fetchedPackage();
    return fetch && fetch->getState() == TaskState::Succeeded ? fetch : nullptr;
}

void PackageTask::startFetch()
{
    if (!fetchedPackage() && !refusal())
        boost::atomic_store(&future, dataLoader->getFile(packageServerPath(package), package, true, reuse, false));
}

bool PackageTask::isFetching() const
{
    const ptr<FileFuture> fetch = fetchedPackage();
    return fetch && !hasEnded(fetch->getState());
}

TaskState PackageTask::fetchPackage(const std::wstring& failureMessage)
{
    if (const std::optional<Error> refused = refusal())
        return fail(Error(failureMessage).withCause(*refused));
    startFetch();

    // A refused task has returned above, so past startFetch the future has been set.
    const TaskState fetched = future->getState();
    if (fetched == TaskState::Failed || fetched == TaskState::Cancelled)
        return fail(Error(failureMessage).withCause(future->getError()));
    // Any other state, such as a fetch still under way, gives Running.
    return fetched == TaskState::Succeeded ? TaskState::Succeeded : TaskState::Running;
}

} // namespace vld
