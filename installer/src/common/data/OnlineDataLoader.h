#pragma once
// The data loader of a normal run: every file is downloaded (conditionally
// and resumably) into the download cache and served from there; a cached
// copy from an earlier run may stand in when the download fails.
//
// Downloads and their futures run one after another on one queue, plain
// requests on a second one.

#include "common/data/DataLoader.h"
#include "common/system/PathLayout.h"
#include "common/system/TaskQueue.h"

#include <map>

namespace vld {

class OnlineDataLoader : public DataLoader {
public:
    // From the process's folder layout.
    static ptr<DataLoader> create();
    static ptr<DataLoader> create(const PathLayout& layout);

    ptr<HTTPRequestTask> request(const std::wstring& serverPath) override;
    ptr<FileFuture> getFile(const std::wstring& serverPath, const std::wstring& localName, bool fallbackToCache,
                            bool reuse, bool force) override;

    explicit OnlineDataLoader(const PathLayout& layout);

private:
    class OnlineFileFuture;

    const std::wstring dataFolder;
    const std::wstring webBaseUrl;
    // Members end in reverse: the futures, then requests, then downloads.
    TaskQueue downloadQueue{false, 1000};
    TaskQueue requestQueue{false, 1000};
    std::map<std::wstring, weakPtr<FileFuture>> futures;
};

} // namespace vld
