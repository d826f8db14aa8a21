#include "common/data/FileFuture.h"

#include "common/platform/RegularFile.h"
#include "common/platform/SystemErrorText.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>

namespace fs = boost::filesystem;

namespace vld {

Error fileReadError(const std::wstring& path, int errorNumber)
{
    return Error(
        L"Error reading file '" + path + L"': [" + std::to_wstring(errorNumber) + L"] " + systemErrorText(errorNumber));
}

FileFuture::FileFuture(std::wstring filePath)
    : filePath(std::move(filePath))
{
}

TaskState FileFuture::checkCachedFile()
{
    boost::system::error_code error;
    const std::uintmax_t fileSize = fs::file_size(filePath, error);
    if (error) {
        setError(fileReadError(filePath, error.value()));
        return TaskState::Failed;
    }
    errno = 0;
    if (!isReadableRegularFile(filePath)) {
        setError(fileReadError(filePath, errno));
        return TaskState::Failed;
    }
    size = fileSize;
    return TaskState::Succeeded;
}

Result<std::string> FileFuture::getData() const
{
    errno = 0;
    std::optional<std::string> data = readRegularFile(filePath);
    if (!data)
        return fileReadError(filePath, errno != 0 ? errno : EIO);
    return std::move(*data);
}

} // namespace vld
