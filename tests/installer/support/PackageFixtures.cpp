/*
 * Builds the engine tests' fixtures: a path layout rooted in a scratch folder, zip archives
 * written with libzip, and a data loader whose futures have already ended when getFile returns.
 * getFile first records each request, then makes a future that checks the named file in the
 * loader's own folder. The test decides the outcome by what it puts in that folder, and a stale
 * name makes the transfer report failure while the future's own result still comes from checking
 * the file. clearMachine empties the machine's folders, and the declined command client answers
 * every elevated start with a refused process, so no second program starts.
 */
#include "installer/support/PackageFixtures.h"

#include "common/data/DataFolderPreparation.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace vld::test {

PathLayout layoutIn(const fs::path& root)
{
    KnownFolders folders;
    folders.programData = (root / "var/lib").wstring();
    folders.documents = (root / "Documents").wstring();
    folders.commonFiles64 = (root / "usr/local/lib").wstring();
    folders.executablePath = (root / "bin/installer").wstring();
    // Every environment lookup finds nothing, so none of the host's variables reach the layout; it
    // rests only on the folders set here.
    folders.environment = [](const char*) { return std::nullopt; };
    return PathLayout(folders);
}

void writeZip(const fs::path& path, const ZipEntries& entries)
{
    fs::create_directories(path.parent_path());
    int error = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, content] : entries) {
        // A trailing slash makes a folder entry, and its content is not used.
        if (name.ends_with('/')) {
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // With 0 as the last argument libzip does not free the buffer, and it reads it only at
        // zip_close; the entries are held by the caller until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // Stored without compression, so each entry's bytes appear verbatim in the archive, which
        // corruptEntry depends on to find them.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // Nothing is written to disk until zip_close succeeds.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path.string());
    // As a download is left, whatever the umask: only a package nobody else may write is unpacked.
    fs::permissions(path, fs::perms(0644));
}

std::string zipBytes(const ZipEntries& entries)
{
    // A unique name in the system temp folder, removed as soon as its bytes are read back.
    const fs::path path = fs::temp_directory_path() / fs::unique_path("package-%%%%%%%%.zip");
    writeZip(path, entries);
    std::string bytes = readFile(path);
    fs::remove(path);
    return bytes;
}

std::string corruptEntry(std::string zip, const std::string& content)
{
    // Only the first occurrence is changed, so the content should not also appear earlier, for
    // instance in an entry name.
    const std::size_t at = zip.find(content);
    if (at == std::string::npos)
        throw std::runtime_error("content not found in the archive");
    // XOR with 0x20 flips one bit, so 'a' (0x61) becomes 'A' (0x41). The length stays the same and
    // only the stored checksum disagrees.
    zip[at] = static_cast<char>(zip[at] ^ 0x20);
    return zip;
}

namespace {

class PreparedFuture : public FileFuture {
public:
    PreparedFuture(std::wstring path, bool stale)
        : FileFuture(std::move(path))
        , stale(stale)
    {
    }

    // A stale name reports a failed transfer while doRun still checks the file, which is how a
    // cached copy looks after a failed download.
    TaskState getDownloadTaskState() const override { return stale ? TaskState::Failed : TaskState::Succeeded; }
    const Error& getDownloadTaskError() const override { return downloadError; }
    float getProgress() const override { return 1.0f; }

protected:
    // The future's own outcome is the check of the file at its path, so an absent file fails the
    // future.
    TaskState doRun() override { return checkCachedFile(); }

private:
    bool stale;
    Error downloadError { L"The transfer failed." };
};

} // namespace

PreparedDataLoader::PreparedDataLoader(fs::path folder)
    : folder(std::move(folder))
{
}

ptr<FileFuture> PreparedDataLoader::getFile(
    const std::wstring& serverPath, const std::wstring& localName, bool fallbackToCache, bool reuse, bool force)
{
    // Recorded before anything else, so a test can check the flags that were asked for even when
    // no file is there.
    requests.push_back({ serverPath, localName, fallbackToCache, reuse, force });
    const bool stale = std::find(staleNames.begin(), staleNames.end(), localName) != staleNames.end();
    auto future = makePtr<PreparedFuture>((folder / localName).wstring(), stale);
    // Runs synchronously, so the caller gets a future that has already ended.
    future->runToCompletion();
    return future;
}

} // namespace vld::test

namespace vld::test {

namespace {

class DeclinedProcess : public Process {
public:
    int getState() override { return 0; }
    std::wstring getError() override { return L"declined"; }
    int getProcessId() override { return 0; }
    // The start reports itself as refused, so the command fails and nothing is run.
    bool wasDeclined() override { return true; }
};

} // namespace

void clearMachine()
{
    const PathLayout& layout = PathLayout::get();
    boost::filesystem::remove_all(layout.commonFilesFolder);
    boost::filesystem::remove_all(layout.dataFolder);
    // The data folder of older versions goes as well. Only the current data folder is created
    // again, and it is left empty.
    boost::filesystem::remove_all(oldDataFolderPath());
    boost::filesystem::create_directories(layout.dataFolder);
}

ptr<CommandClient> makeDeclinedCommandClient(int* prompts)
{
    return makePtr<CommandClient>(
        [prompts](const std::wstring&, const std::vector<std::wstring>&, bool) -> ptr<Process> {
            // Counts every start, since each one would have asked the user.
            if (prompts)
                ++*prompts;
            return makePtr<DeclinedProcess>();
        });
}

} // namespace vld::test
