#pragma once
// The data loader of offline mode: the download cache, filled from an
// offline payload, is the only source; nothing is requested.

#include "common/data/DataLoader.h"
#include "common/system/PathLayout.h"
#include "common/system/TaskQueue.h"

#include <map>

namespace vld {

class OfflineDataLoader : public DataLoader {
public:
    // From the process's folder layout.
    static ptr<DataLoader> create();
    static ptr<DataLoader> create(const PathLayout& layout);

    // Always an empty handle.
    ptr<HTTPRequestTask> request(const std::wstring& serverPath) override;
    // Only the local name and reuse matter.
    ptr<FileFuture> getFile(const std::wstring& serverPath, const std::wstring& localName, bool fallbackToCache,
                            bool reuse, bool force) override;

    explicit OfflineDataLoader(const PathLayout& layout);

private:
    class OfflineFileFuture;

    const std::wstring dataFolder;
    TaskQueue downloadQueue{false, 1000};
    // Reused futures live as long as the loader.
    std::map<std::wstring, ptr<FileFuture>> futures;
};

} // namespace vld
