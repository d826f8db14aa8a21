/*
 * Holds the shared tail of every file future. The cached file is opened only through the trust
 * check for the current account, and its size is taken from that same handle. getData reads again
 * through the trust check on each call, and fileReadError gives every read failure the same form.
 */
#include "common/data/FileFuture.h"

#include "common/platform/FileHandle.h"
#include "common/platform/FileTrust.h"
#include "common/platform/SystemErrorText.h"

namespace vld {

Error fileReadError(const std::wstring& path, const std::wstring& reason)
{
    return Error(L"Error reading file '" + path + L"': " + reason);
}

Error fileReadError(const std::wstring& path, int errorNumber)
{
    return fileReadError(path, L"[" + std::to_wstring(errorNumber) + L"] " + systemErrorText(errorNumber));
}

FileFuture::FileFuture(std::wstring filePath)
    : filePath(std::move(filePath))
{
}

void FileFuture::setFilePath(std::wstring path)
{
    filePath = std::move(path);
}

TaskState FileFuture::checkCachedFile()
{
    std::wstring whyNot;
    // Opening and measuring through one checked handle means the size belongs to the file that
    // passed the check.
    const FileHandle file(openTrustedFile(filePath, currentAccount(), whyNot));
    if (!file.isOpen()) {
        setError(fileReadError(filePath, whyNot));
        return TaskState::Failed;
    }
    const std::unique_ptr<std::istream> content = file.read();
    content->seekg(0, std::ios::end);
    const std::streamoff end = content->tellg();
    // tellg returns -1 when the stream cannot seek, so a negative end is a failure rather than a
    // size.
    if (end < 0) {
        setError(fileReadError(filePath, L"it cannot be read"));
        return TaskState::Failed;
    }
    size = static_cast<std::uint64_t>(end);
    return TaskState::Succeeded;
}

Result<std::string> FileFuture::getData() const
{
    std::wstring whyNot;
    std::optional<TrustedContent> content = readTrustedFile(filePath, currentAccount(), whyNot);
    if (!content)
        return fileReadError(filePath, whyNot);
    return std::move(content->bytes);
}

} // namespace vld
