#pragma once
// A server file on its way into the download cache: a task, run on a data
// loader's queue, that ends once the cached file is there and readable.
// Another account may put anything in the cache, so the file counts only
// when it is trusted (common/platform/FileTrust.h), and is read only through
// the descriptor that was checked.
//
// The content is not kept: packages can be gigabytes and most callers only
// need the path. getData reads the file when a caller wants its bytes.

#include "common/system/Result.h"
#include "common/system/Task.h"

#include <cstdint>
#include <string>

namespace vld {

class FileFuture : public Task {
public:
    // Online, the download's state (Failed when a cached copy stood in for
    // it); offline always Succeeded.
    virtual TaskState getDownloadTaskState() const = 0;
    virtual const Error& getDownloadTaskError() const = 0;
    // 0 to 1; any thread.
    virtual float getProgress() const = 0;

    // After success: the file's bytes, read from the cache now.
    Result<std::string> getData() const;
    // Where the file is: a user's download may have gone to a folder of its own.
    const std::wstring& getFilePath() const { return filePath; }
    // After success: the size the file had when the future ended.
    std::uint64_t getSize() const { return size; }

protected:
    explicit FileFuture(std::wstring filePath);

    void setFilePath(std::wstring path);

    // The common end of a step: the cached file must be there, trusted and readable.
    TaskState checkCachedFile();

private:
    std::wstring filePath;
    std::uint64_t size = 0;
};

// "Error reading file '<path>': <reason>"
Error fileReadError(const std::wstring& path, const std::wstring& reason);
// "Error reading file '<path>': [<number>] <system text>"
Error fileReadError(const std::wstring& path, int errorNumber);

} // namespace vld
