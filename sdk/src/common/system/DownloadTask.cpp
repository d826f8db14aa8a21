#include "common/system/DownloadTask.h"

#include "common/platform/FileAccess.h"
#include "common/platform/RegularFile.h"
#include "common/system/FileOperations.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

#include <sstream>

namespace fs = boost::filesystem;

namespace vld {

const std::time_t programStartTime = std::time(nullptr);

DownloadTask::DownloadTask(
    URL url, std::wstring targetPath, HttpHeaders headers, bool force, std::optional<std::wstring> userAgent)
    : HTTPRequestTaskBase(std::move(userAgent))
    , url(std::move(url))
    , targetPath(std::move(targetPath))
    , metaPath(this->targetPath + L".meta")
    , partPath(this->targetPath + L".part")
    , headers(std::move(headers))
    , file(makePtr<std::ofstream>())
    , force(force)
{
}

TaskState DownloadTask::doRun()
{
    logInfoLine(L"Starting download '", url.text(), L"' -> '", targetPath, L"'");

    const fs::path folder = fs::path(targetPath).parent_path();
    if (!folder.empty() && !fs::exists(folder) && !fs::create_directories(folder))
        return fail(Error(L"Unable to create target directory.", { { L"Path", folder.wstring() } }));

    if (fs::exists(fs::symlink_status(targetPath))) {
        logInfo(L"File already exists");
        std::wstring lastModified;
        std::wstring eTag;
        if (!force) {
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
    file->close();
    if (result != TaskState::Succeeded)
        return result;
    // Bytes still buffered reach the disk only at the close.
    if (file->fail())
        return fail(Error(L"Unable to write: " + partPath));

    if (getResponseCode() == 304) {
        boost::system::error_code error;
        markModifiedNow(metaPath, error);
        if (error)
            return fail(Error(L"Unable to write: " + metaPath, { { L"Error", fromUtf8(error.message()) } }));
        return TaskState::Succeeded;
    }

    if (!moveTargetAway())
        return fail(Error(L"Unable to rename: " + targetPath));
    boost::system::error_code error;
    fs::rename(partPath, targetPath, error);
    if (error)
        return fail(Error(L"Unable to create: " + targetPath));

    const auto lastModified = getResponseHeader(L"Last-Modified");
    const auto eTag = getResponseHeader(L"ETag");
    if (lastModified && eTag)
        writeMeta(*lastModified, *eTag);
    else
        logWarningLine(L"Could not fetch meta data for ", targetPath);
    logInfo(L"Download done");
    return TaskState::Succeeded;
}

Result<> DownloadTask::restartOutput()
{
    return resetOutputStream();
}

Result<> DownloadTask::resetOutputStream()
{
    if (file->is_open())
        file->close();
    file->clear();
    file->open(fs::path(partPath).string(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file->is_open())
        return Error(L"Unable to open file for writing: " + partPath);
    relaxPermissions(partPath);
    setOutputStream(file);
    return {};
}

bool DownloadTask::readMeta(std::wstring& lastModified, std::wstring& eTag)
{
    const std::optional<std::string> bytes = readRegularFile(metaPath);
    if (!bytes)
        return true;
    std::istringstream in(*bytes);
    const std::time_t written = fs::last_write_time(metaPath);
    // File times come from the kernel's coarse clock, which can be a second
    // ahead of time(): only a later stamp means a clock that went back.
    if (written > std::time(nullptr) + 1)
        return true;
    // Within the second the run started counts as this run: a copy confirmed
    // that recently is current either way.
    if (written >= programStartTime)
        return false;
    lastModified = readLine(in);
    eTag = readLine(in);
    return true;
}

void DownloadTask::writeMeta(const std::wstring& lastModified, const std::wstring& eTag)
{
    std::ofstream out(fs::path(metaPath).string(), std::ios::out | std::ios::trunc);
    if (!out) {
        logWarningLine(L"Unable to open file for writing: ", metaPath);
        return;
    }
    relaxPermissions(metaPath);
    writeLine(out, lastModified);
    writeLine(out, eTag);
    out.close();
    // A half-written ".meta" would make the next request ask for the wrong version.
    if (out.fail()) {
        boost::system::error_code ignored;
        fs::remove(metaPath, ignored);
        logWarningLine(L"Unable to write: ", metaPath);
    }
}

bool DownloadTask::moveTargetAway()
{
    boost::system::error_code error;
    fs::remove(targetPath, error);
    if (!error)
        return true;
    for (const wchar_t digit : { L'0', L'2', L'4', L'6', L'8' }) {
        fs::rename(targetPath, targetPath + L".old" + digit, error);
        if (!error)
            return true;
    }
    return false;
}

TaskState DownloadTask::fail(Error error)
{
    logWarning(error.toString().c_str());
    setError(std::move(error));
    return TaskState::Failed;
}

} // namespace vld
