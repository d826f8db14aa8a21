/*
 * Serves files offline. getFile builds a future for the cache path and queues it. When the future
 * runs, it resolves its path through writtenCopyPath and succeeds only when checkCachedFile does.
 * No request is ever made, and futures asked for with reuse are kept in a map by local name.
 */
#include "common/data/OfflineDataLoader.h"

#include "common/system/OwnDownloadPath.h"

#include <atomic>

namespace vld {

class OfflineDataLoader::OfflineFileFuture : public FileFuture {
public:
    OfflineFileFuture(std::wstring filePath, boost::filesystem::path cacheFolder)
        : FileFuture(std::move(filePath))
        , cache(std::move(cacheFolder))
    {
    }

    TaskState getDownloadTaskState() const override { return TaskState::Succeeded; }
    const Error& getDownloadTaskError() const override
    {
        static const Error none;
        return none;
    }
    // Progress jumps from 0 straight to 1, and only on success; a failed future stays at 0.
    float getProgress() const override { return progress.load(); }

protected:
    TaskState doRun() override
    {
        // Where another account held a name in the cache, the payload went into the user's own folder.
        setFilePath(writtenCopyPath(getFilePath(), cache).wstring());
        const TaskState result = checkCachedFile();
        if (result == TaskState::Succeeded)
            progress = 1.0f;
        return result;
    }

private:
    const boost::filesystem::path cache;
    std::atomic<float> progress { 0.0f };
};

ptr<DataLoader> OfflineDataLoader::create()
{
    return create(PathLayout::get());
}

ptr<DataLoader> OfflineDataLoader::create(const PathLayout& layout)
{
    return makePtr<OfflineDataLoader>(layout);
}

OfflineDataLoader::OfflineDataLoader(const PathLayout& layout)
    : dataFolder(layout.dataFolder)
{
    // Started at construction, so queued futures run without further calls.
    downloadQueue.start();
}

ptr<HTTPRequestTask> OfflineDataLoader::request(const std::wstring&)
{
    return {};
}

ptr<FileFuture> OfflineDataLoader::getFile(const std::wstring&, const std::wstring& localName, bool, bool reuse, bool)
{
    if (reuse) {
        // The map holds strong pointers, so a reused name keeps returning the same future,
        // whatever state it ended in.
        const auto found = futures.find(localName);
        if (found != futures.end())
            return found->second;
    }
    auto future = makePtr<OfflineFileFuture>(cachePath(dataFolder, localName), cacheFolder(dataFolder));
    downloadQueue.add(future);
    if (reuse)
        futures[localName] = future;
    return future;
}

} // namespace vld
