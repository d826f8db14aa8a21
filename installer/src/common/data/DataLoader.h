#pragma once
// The one source of the web service's files: plain requests, and server files
// delivered through the download cache ("cache" in the data folder) as file
// futures. Online, files are downloaded into the cache first; offline, the
// cache is the only source.
//
// getFile is called from one thread at a time (the tasks that need files all
// run on one worker); the futures run on the loader's own queue.

#include "common/data/FileFuture.h"
#include "common/system/HTTPRequestTask.h"
#include "common/system/Ptr.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace vld {

class DataLoader {
public:
    virtual ~DataLoader() = default;

    // An empty handle when the loader makes no requests.
    virtual ptr<HTTPRequestTask> request(const std::wstring& serverPath) = 0;

    // localName is the file's path below the cache folder. With reuse, a
    // future for the same local name that is still around is handed out
    // again. fallbackToCache lets a cached copy stand in for a failed
    // download; force asks the server even when this run confirmed the file.
    // Throws std::invalid_argument for a local name that would leave the cache.
    virtual ptr<FileFuture> getFile(
        const std::wstring& serverPath, const std::wstring& localName, bool fallbackToCache, bool reuse, bool force)
        = 0;
};

// dataFolder / "cache": the download cache, which every account writes in.
boost::filesystem::path cacheFolder(const std::wstring& dataFolder);

// dataFolder / "cache" / localName, after checking that localName stays
// inside the cache: relative, no "." or ".." elements, no empty name.
std::wstring cachePath(const std::wstring& dataFolder, const std::wstring& localName);

} // namespace vld
