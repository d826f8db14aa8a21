#pragma once
// Packages and a data loader for the engine's tests: zip archives built on
// the spot, and a loader whose futures have already ended the way a test
// wants, recording what was asked of it.

#include "common/channel/CommandClient.h"
#include "common/data/DataLoader.h"
#include "common/system/PathLayout.h"
#include "support/FileContent.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <utility>
#include <vector>

namespace vld::test {

// The folders of a machine whose root is the given folder.
PathLayout layoutIn(const boost::filesystem::path& root);

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Entries are stored uncompressed; a name ending in "/" is a folder. The
// file is writable by its owner only, as a download is.
void writeZip(const boost::filesystem::path& path, const ZipEntries& entries);
std::string zipBytes(const ZipEntries& entries);
// Flips one byte of an entry's stored content, so its CRC-32 no longer matches.
std::string corruptEntry(std::string zip, const std::string& content);

struct FileRequest {
    std::wstring serverPath;
    std::wstring localName;
    bool fallbackToCache;
    bool reuse;
    bool force;
};

// Serves files from a folder of its own. A file that is not there fails the
// future; staleNames are delivered as cached copies after a failed transfer.
class PreparedDataLoader : public DataLoader {
public:
    explicit PreparedDataLoader(boost::filesystem::path folder);

    ptr<HTTPRequestTask> request(const std::wstring&) override { return {}; }
    ptr<FileFuture> getFile(const std::wstring& serverPath, const std::wstring& localName, bool fallbackToCache,
        bool reuse, bool force) override;

    const boost::filesystem::path folder;
    std::vector<std::wstring> staleNames;
    std::vector<FileRequest> requests;
};

} // namespace vld::test

namespace vld::test {

// A machine without anything of ours: no plug-in folders, an empty data
// folder, no data folder of older versions.
void clearMachine();

// A command client whose elevated start is always declined: commands that
// this process may not run fail instead of starting a second program. Each
// start, which would ask the user, counts in prompts where given.
ptr<CommandClient> makeDeclinedCommandClient(int* prompts = nullptr);

} // namespace vld::test
