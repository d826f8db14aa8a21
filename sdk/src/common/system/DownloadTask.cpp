#include "common/system/DownloadTask.h"

#include "common/platform/AtomicFile.h"
#include "common/platform/FileAccess.h"
#include "common/platform/FileHandle.h"
#include "common/platform/FileTrust.h"
#include "common/system/Log.h"
#include "common/system/OwnDownloadPath.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

#include <sstream>

namespace fs = boost::filesystem;

namespace vld {

namespace {

std::string nameOf(const std::wstring& path)
{
    return fs::path(path).filename().string();
}

} // namespace

const std::time_t programStartTime = std::time(nullptr);

DownloadTask::DownloadTask(URL url, std::wstring targetPath, HttpHeaders headers, bool force,
    std::optional<std::wstring> userAgent, std::optional<fs::path> sharedFolder)
    : HTTPRequestTaskBase(std::move(userAgent))
    , url(std::move(url))
    , sharedFolder(std::move(sharedFolder))
    , targetPath(std::move(targetPath))
    , metaPath(this->targetPath + L".meta")
    , partPath(this->targetPath + L".part")
    , headers(std::move(headers))
    , force(force)
{
}

TaskState DownloadTask::doRun()
{
    logInfoLine(L"Starting download '", url.text(), L"' -> '", targetPath, L"'");
    if (const Result<> avoided = avoidOtherAccountsNames(); !avoided)
        return fail(avoided.error());
    if (!inOwnFolder) {
        const Result<> opened = openTargetFolder();
        if (!opened)
            return fail(opened.error());
    }
    const TaskState result = transfer();
    // The shared copy is now the one written last.
    if (result == TaskState::Succeeded && !inOwnFolder && sharedFolder)
        dropOwnCopy(targetPath, *sharedFolder);
    return result;
}

Result<> DownloadTask::openTargetFolder()
{
    const fs::path parent = fs::path(targetPath).parent_path();
    boost::system::error_code error;
    folder = FolderHandle::open(fs::absolute(parent), true, error);
    if (error)
        return Error(L"Unable to create target directory.",
            { { L"Path", parent.wstring() }, { L"Error", fromUtf8(error.message()) } });
    return {};
}

TaskState DownloadTask::transfer()
{
    if (fs::exists(fs::symlink_status(targetPath))) {
        logInfo(L"File already exists");
        std::wstring& lastModified = confirmedLastModified;
        std::wstring& eTag = confirmedETag;
        if (!force && isOwnTarget()) {
            if (!readMeta(lastModified, eTag))
                return TaskState::Succeeded;
            if (!eTag.empty())
                headers[L"If-None-Match"] = eTag;
            else if (!lastModified.empty())
                headers[L"If-Modified-Since"] = lastModified;
        }
        logInfoLine(L"lastModified: ", lastModified, L" eTag: ", eTag);
    }

    Result<> opened = resetOutputStream();
    if (!opened.ok()) {
        logWarningLine(L"DownloadTask - ", opened.error().toString());
        setError(opened.error());
        return TaskState::Failed;
    }

    const TaskState result = runRequest(url, headers);
    // Bytes still buffered reach the file only with the flush; the file stays
    // open until it is in place, to tell that the target is the file written.
    file->flush();
    const TaskState ended = result == TaskState::Succeeded ? finish() : result;
    file->close();
    return ended;
}

TaskState DownloadTask::finish()
{
    if (!*file)
        return fail(Error(L"Unable to write: " + partPath));

    if (getResponseCode() == 304) {
        boost::system::error_code error;
        markModifiedNow(metaPath, error);
        // Root's side file, or another account's that this one may trust,
        // cannot be stamped by this account: a copy of its own takes its place.
        if (error)
            writeMeta(confirmedLastModified, confirmedETag);
        return TaskState::Succeeded;
    }

    const std::string targetName = nameOf(targetPath);
    boost::system::error_code error;
    if (!moveTargetAway(error)) {
        if (isHeldAt(error))
            return finishInOwnFolder(targetPath);
        return fail(Error(L"Unable to rename: " + targetPath));
    }
    // The name may be taken again since it was freed: this account's ".part"
    // can only be refused the name for the entry that stands there.
    folder.rename(nameOf(partPath), targetName, error);
    if (error) {
        if (isHeldAt(error))
            return finishInOwnFolder(targetPath);
        return fail(Error(L"Unable to create: " + targetPath, { { L"Error", fromUtf8(error.message()) } }));
    }
    // Another account may have put its own file at ".part" during the transfer.
    if (!holdsOpenFile(folder, targetName, file->handle()))
        return fail(Error(L"Unable to create: " + targetPath, { { L"Error", L"another file took its place" } }));
    if (!file->close())
        return fail(Error(L"Unable to write: " + partPath));
    writeValidators();
    logInfo(L"Download done");
    return TaskState::Succeeded;
}

// The shared folder refused the complete copy its name: another account took
// it during the transfer. The bytes already fetched go to the user's own
// folder, read back from the ".part" this account holds, which nobody else
// can replace in the sticky folder.
TaskState DownloadTask::finishInOwnFolder(const fs::path& heldName)
{
    const std::wstring sharedPart = partPath;
    if (!holdsOpenFile(folder, nameOf(sharedPart), file->handle()))
        return fail(Error(L"Unable to create: " + targetPath, { { L"Error", L"another file took its place" } }));
    if (!file->close())
        return fail(Error(L"Unable to write: " + sharedPart));
    std::wstring whyNot;
    const FileHandle written(openTrustedFile(sharedPart, currentAccount(), whyNot));
    if (!written.isOpen())
        return fail(Error(L"Unable to read: " + sharedPart, { { L"Error", whyNot } }));
    if (const Result<> moved = takeOwnFolder(heldName); !moved)
        return fail(moved.error());
    const Result<> copied = copyFileAtomically(written, targetPath, 0644);
    boost::system::error_code ignored;
    fs::remove(fs::path(sharedPart), ignored);
    if (!copied)
        return fail(Error(L"Unable to create: " + targetPath).withCause(copied.error()));
    writeValidators();
    logInfo(L"Download done");
    return TaskState::Succeeded;
}

void DownloadTask::writeValidators()
{
    const auto lastModified = getResponseHeader(L"Last-Modified");
    const auto eTag = getResponseHeader(L"ETag");
    if (lastModified && eTag)
        writeMeta(*lastModified, *eTag);
    else
        logWarningLine(L"Could not fetch meta data for ", targetPath);
}

Result<> DownloadTask::restartOutput()
{
    return resetOutputStream();
}

Result<> DownloadTask::resetOutputStream()
{
    // A failed restart leaves the closed stream as the output: the request then fails.
    if (file)
        file->close();
    // Where another account takes the ".part" name meanwhile, once more in the user's own folder.
    for (;;) {
        std::string temporaryName;
        std::FILE* made = createBeside(nameOf(partPath), temporaryName);
        if (!made)
            return Error(L"Unable to open file for writing: " + partPath);
        boost::system::error_code error;
        renameInto(temporaryName, nameOf(partPath), error);
        if (!error) {
            file = makePtr<CFileOutputStream>(made);
            setOutputStream(file);
            return {};
        }
        std::fclose(made);
        const bool held = isHeldAt(error);
        folder.removeFile(temporaryName, error);
        if (!held)
            return Error(L"Unable to open file for writing: " + partPath);
        if (const Result<> moved = takeOwnFolder(partPath); !moved)
            return moved;
    }
}

Result<> DownloadTask::avoidOtherAccountsNames()
{
    if (!sharedFolder)
        return {};
    const std::optional<fs::path> taken = heldNameOf(targetPath);
    if (!taken)
        return {};
    return takeOwnFolder(*taken);
}

bool DownloadTask::isHeldAt(const boost::system::error_code& refusal) const
{
    return sharedFolder && !inOwnFolder && refusalShowsHeldName(refusal);
}

Result<> DownloadTask::takeOwnFolder(const fs::path& heldName)
{
    const Result<fs::path> privateTarget = ownDownloadPath(targetPath, *sharedFolder);
    if (!privateTarget)
        return Error(L"Unable to create target directory.").withCause(privateTarget.error());
    logInfoLine(L"Downloading '", targetPath, L"' into '", privateTarget.value(), L"': '", heldName,
        L"' belongs to another user");
    targetPath = privateTarget.value().wstring();
    metaPath = targetPath + L".meta";
    partPath = targetPath + L".part";
    inOwnFolder = true;
    // Validators of the shared copy say nothing of a copy here.
    headers.erase(L"If-None-Match");
    headers.erase(L"If-Modified-Since");
    return openTargetFolder();
}

bool DownloadTask::isOwnTarget() const
{
    std::wstring whyNot;
    if (isTrustedFile(targetPath, whyNot))
        return true;
    logWarningLine(L"Downloading '", targetPath, L"' afresh: ", whyNot);
    return false;
}

bool DownloadTask::readMeta(std::wstring& lastModified, std::wstring& eTag)
{
    std::wstring whyNot;
    const std::optional<TrustedContent> meta = readTrustedFile(metaPath, currentAccount(), whyNot);
    if (!meta)
        return true;
    // File times come from the kernel's coarse clock, which can be a second
    // ahead of time(): only a later stamp means a clock that went back.
    if (meta->modified > std::time(nullptr) + 1)
        return true;
    // Within the second the run started counts as this run: a copy confirmed
    // that recently is current either way.
    if (meta->modified >= programStartTime)
        return false;
    std::istringstream in(meta->bytes);
    lastModified = readLine(in);
    eTag = readLine(in);
    return true;
}

void DownloadTask::writeMeta(const std::wstring& lastModified, const std::wstring& eTag)
{
    const std::string metaName = nameOf(metaPath);
    std::string temporaryName;
    std::FILE* made = createBeside(metaName, temporaryName);
    if (!made) {
        logWarningLine(L"Unable to open file for writing: ", metaPath);
        return;
    }
    CFileOutputStream out(made);
    writeLine(out, lastModified);
    writeLine(out, eTag);
    boost::system::error_code error;
    if (out.close())
        renameInto(temporaryName, metaName, error);
    // A half-written ".meta", or the one of the previous copy, would make the
    // next request ask for the wrong version.
    if (!out || error) {
        folder.removeFile(temporaryName, error);
        folder.removeFile(metaName, error);
        logWarningLine(L"Unable to write: ", metaPath);
    }
}

std::FILE* DownloadTask::createBeside(const std::string& name, std::string& temporaryName) const
{
    temporaryName = fs::unique_path("." + name + ".%%%%%%%%").string();
    boost::system::error_code error;
    std::FILE* made = folder.createFile(temporaryName, false, error);
    if (made)
        folder.grantUsersFullAccess(temporaryName, folder.path() / name, error);
    return made;
}

bool DownloadTask::moveTargetAway(boost::system::error_code& error)
{
    const std::string targetName = nameOf(targetPath);
    folder.removeFile(targetName, error);
    if (!error)
        return true;
    // What this account may not remove there, nobody but its owner may move.
    if (isHeldAt(error))
        return false;
    boost::system::error_code renaming;
    for (const char digit : { '0', '2', '4', '6', '8' }) {
        folder.rename(targetName, targetName + ".old" + digit, renaming);
        if (!renaming)
            return true;
    }
    return setAside(targetName);
}

void DownloadTask::renameInto(
    const std::string& temporaryName, const std::string& name, boost::system::error_code& error) const
{
    folder.rename(temporaryName, name, error);
    if (error && setAside(name))
        folder.rename(temporaryName, name, error);
}

// Another account may put a folder at one of the download's names, which no
// file can be renamed over. Where this account may move it (root, or a folder
// that is not sticky) it is moved out of the way, never written into, so that
// it cannot fail every later download of that file.
bool DownloadTask::setAside(const std::string& name) const
{
    const std::string aside = fs::unique_path("." + name + ".aside.%%%%%%%%").string();
    boost::system::error_code error;
    folder.rename(name, aside, error);
    if (error)
        return false;
    logWarningLine(L"Set '", folder.path() / name, L"' aside as '", aside, L"': a file could not take its place");
    return true;
}

TaskState DownloadTask::fail(Error error)
{
    logWarning(error.toString().c_str());
    setError(std::move(error));
    return TaskState::Failed;
}

} // namespace vld
