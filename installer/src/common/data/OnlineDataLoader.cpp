/*
 * Serves files online. getFile queues a download into the cache path and then a future on the same
 * queue, so the future runs after the download. The future then uses the downloaded target, uses a
 * copy from an earlier run, or fails, depending on the download's state. Plain requests run on a
 * separate queue against the web base URL. Futures are tracked by weak pointers, so a name is
 * shared only while some caller still holds its future.
 */
#include "common/data/OnlineDataLoader.h"

#include "common/system/DownloadTask.h"
#include "common/system/OwnDownloadPath.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace vld {

class OnlineDataLoader::OnlineFileFuture : public FileFuture {
public:
    OnlineFileFuture(std::wstring filePath, ptr<DownloadTask> downloadTask, bool fallbackToCache, fs::path cache)
        : FileFuture(std::move(filePath))
        , downloadTask(std::move(downloadTask))
        , fallbackToCache(fallbackToCache)
        , cache(std::move(cache))
    {
    }

    TaskState getDownloadTaskState() const override { return downloadTask->getState(); }
    const Error& getDownloadTaskError() const override { return downloadTask->getError(); }
    float getProgress() const override { return downloadTask->getDownloadProgress(); }

protected:
    // Runs after the download: the queue runs one task at a time to its end.
    TaskState doRun() override
    {
        // A user's download goes to a folder of its own where another account
        // holds its names; a copy of an earlier run is where that run wrote it.
        const bool downloaded = downloadTask->getState() == TaskState::Succeeded;
        // A successful download reports its own target, which may differ from the cache path for
        // this user.
        setFilePath(downloaded ? downloadTask->getTargetPath() : writtenCopyPath(getFilePath(), cache).wstring());
        const std::wstring& path = getFilePath();
        if (!downloaded) {
            // Without fallback, a failed download fails the future even when a cached copy exists.
            if (!fallbackToCache) {
                setError(Error(L"Download failed for file '" + path + L"'.").withCause(downloadTask->getError()));
                return TaskState::Failed;
            }
            boost::system::error_code error;
            const fs::file_status status = fs::status(path, error);
            // status_error means the entry could not be examined, unlike a missing file; the
            // error's number goes into the message.
            if (status.type() == fs::status_error) {
                setError(fileReadError(path, error.value()));
                return TaskState::Failed;
            }
            if (!fs::exists(status)) {
                setError(Error(L"Download failed for file '" + path + L"', and no local copy is available.")
                             .withCause(downloadTask->getError()));
                return TaskState::Failed;
            }
        }
        // Both branches end in the trust check, so a downloaded file or a copy from an earlier run
        // must still pass it.
        return checkCachedFile();
    }

private:
    ptr<DownloadTask> downloadTask;
    bool fallbackToCache;
    const fs::path cache;
};

ptr<DataLoader> OnlineDataLoader::create()
{
    return create(PathLayout::get());
}

ptr<DataLoader> OnlineDataLoader::create(const PathLayout& layout)
{
    return makePtr<OnlineDataLoader>(layout);
}

OnlineDataLoader::OnlineDataLoader(const PathLayout& layout)
    : dataFolder(layout.dataFolder)
    , webBaseUrl(layout.webBaseUrl)
{
    downloadQueue.start();
    requestQueue.start();
}

ptr<HTTPRequestTask> OnlineDataLoader::request(const std::wstring& serverPath)
{
    auto task = makePtr<HTTPRequestTask>(URL(webBaseUrl + serverPath), defaultUserAgent);
    requestQueue.add(task);
    return task;
}

ptr<FileFuture> OnlineDataLoader::getFile(
    const std::wstring& serverPath, const std::wstring& localName, bool fallbackToCache, bool reuse, bool force)
{
    // force skips the lookup, so a forced request always starts a new download; with reuse it
    // still replaces the map entry.
    if (reuse && !force) {
        const auto found = futures.find(localName);
        if (found != futures.end()) {
            // An expired entry, whose future no caller holds any more, falls through to a new
            // download.
            if (ptr<FileFuture> shared = found->second.lock())
                return shared;
        }
    }
    const std::wstring path = cachePath(dataFolder, localName);
    auto download = makePtr<DownloadTask>(
        URL(webBaseUrl + serverPath), path, HttpHeaders {}, force, defaultUserAgent, cacheFolder(dataFolder));
    downloadQueue.add(download);
    auto future = makePtr<OnlineFileFuture>(path, download, fallbackToCache, cacheFolder(dataFolder));
    downloadQueue.add(future);
    if (reuse)
        futures[localName] = future;
    return future;
}

} // namespace vld
