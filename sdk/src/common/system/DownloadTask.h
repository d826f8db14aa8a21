#pragma once
// Fetches one server file into a target path, conditionally and resumably.
//
// The body goes into target + ".part", which replaces the target only after
// a complete transfer whose bytes all reached the disk. target + ".meta"
// keeps the reply's "Last-Modified" (line 1) and "ETag" (line 2) for the
// next conditional request; its modification time records that the file was
// confirmed during this run, so the same file is not asked for twice in one
// run. A previous target that cannot be removed is renamed to target +
// ".old" + one of 0, 2, 4, 6, 8.
//
// The target's folder may be shared with every other account, which may put
// anything at these names. So the target and ".meta" count only when they
// are this account's own (or root's) and nobody else may write them
// (common/platform/FileTrust.h); otherwise the file is downloaded afresh.
// ".part" and ".meta" are always made anew, never through a link, and
// renamed into place: whatever stood at their names is replaced, never
// written through or waited on.
//
// In a sticky folder (the download cache) a user can neither replace nor
// move an entry of another account, root's included. So when a user's
// download of a file below such a folder finds another account's entry at
// any of the three names, the whole download goes to the same place below
// the user's own download folder (common/platform/RuntimeFolders.h), where
// the rules above hold as well, and the shared folder stays untouched;
// getTargetPath tells where the file is. The same holds where the shared
// folder refuses a rename or removal at one of the names for lack of rights,
// whatever stands there a moment later: the bytes fetched go to the user's
// own folder. A copy written into the shared folder drops the user's own one
// (common/system/OwnDownloadPath.h).
//
// After any failure the target is unchanged, or (when the final rename
// fails) moved away while ".part" holds the complete new copy.

#include "common/platform/FolderHandle.h"
#include "common/system/CFileOutputStream.h"
#include "common/system/HTTPRequestTaskBase.h"

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <ctime>
#include <optional>

namespace vld {

// Wall-clock seconds at process start: ".meta" files newer than this were
// written or confirmed by this run.
extern const std::time_t programStartTime;

class DownloadTask : public HTTPRequestTaskBase {
public:
    // Without force, an existing target is asked for conditionally, or not at
    // all when this run confirmed it already. sharedFolder, when given, is the
    // sticky folder that the target lies below: the download may then go
    // private (see above).
    DownloadTask(URL url, std::wstring targetPath, HttpHeaders headers, bool force,
        std::optional<std::wstring> userAgent, std::optional<boost::filesystem::path> sharedFolder = std::nullopt);

    // Where the file is: after the run, in the user's own folder when it went there.
    std::wstring getTargetPath() const { return targetPath; }

protected:
    TaskState doRun() override;
    Result<> restartOutput() override;

    // Puts a new, empty ".part" in place and makes it the output.
    virtual Result<> resetOutputStream();

private:
    // Points the target and its side files below the user's own folder where
    // another account holds one of their names in the shared folder.
    Result<> avoidOtherAccountsNames();
    // Whether a write refused so in the shared folder shows that another
    // account holds the name; never in the user's own folder or for root.
    bool isHeldAt(const boost::system::error_code& refusal) const;
    // Points the target and its side files below the user's own folder, and opens it.
    Result<> takeOwnFolder(const boost::filesystem::path& heldName);
    Result<> openTargetFolder();
    // The request and its outcome, once the target's folder is open.
    TaskState transfer();
    // Whether the target may be kept: this account's own file.
    bool isOwnTarget() const;
    // False when this run already confirmed the target; otherwise true with
    // the stored values (empty when unknown or not to be trusted).
    bool readMeta(std::wstring& lastModified, std::wstring& eTag);
    void writeMeta(const std::wstring& lastModified, const std::wstring& eTag);
    // After a complete transfer: keeps the target (304) or puts ".part" in its place.
    TaskState finish();
    // The complete ".part" that the shared folder refused, copied into the user's own folder.
    TaskState finishInOwnFolder(const boost::filesystem::path& heldName);
    // The reply's validators, beside the target.
    void writeValidators();
    TaskState fail(Error error);
    // Frees the target's name: removes it, or renames it to a free ".old" name,
    // or sets it aside. error holds why the removal failed, where it did.
    bool moveTargetAway(boost::system::error_code& error);
    // Renames the temporary file to name; what stands there and cannot be
    // replaced by a file (another account's folder) is set aside first.
    void renameInto(const std::string& temporaryName, const std::string& name, boost::system::error_code& error) const;
    // Renames the entry to a fresh hidden name in the same folder.
    bool setAside(const std::string& name) const;
    // A new file under a temporary name beside name, with the access rule of
    // that name; null when it cannot be made.
    std::FILE* createBeside(const std::string& name, std::string& temporaryName) const;

    URL url;
    std::optional<boost::filesystem::path> sharedFolder;
    std::wstring targetPath;
    std::wstring metaPath;
    std::wstring partPath;
    HttpHeaders headers;
    // What the side file said of the copy kept, for a request that finds it current.
    std::wstring confirmedLastModified;
    std::wstring confirmedETag;
    // The target's folder, held from the start of the run to its end.
    FolderHandle folder;
    ptr<CFileOutputStream> file;
    bool force;
    bool inOwnFolder = false;
};

} // namespace vld
