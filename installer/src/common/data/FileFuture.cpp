#include "common/data/FileFuture.h"

#include "common/platform/SystemErrorText.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <fstream>

namespace fs = boost::filesystem;

namespace vld {

Error fileReadError(const std::wstring& path, int errorNumber)
{
    return Error(L"Error reading file '" + path + L"': [" + std::to_wstring(errorNumber) + L"] " +
                 systemErrorText(errorNumber));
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
    std::ifstream in(fs::path(filePath).string(), std::ios::binary);
    if (!in) {
        setError(fileReadError(filePath, errno));
        return TaskState::Failed;
    }
    size = fileSize;
    return TaskState::Succeeded;
}

Result<std::string> FileFuture::getData() const
{
    errno = 0;
    std::ifstream in(fs::path(filePath).string(), std::ios::binary);
    boost::system::error_code error;
    const std::uintmax_t fileSize = fs::file_size(filePath, error);
    if (error)
        return fileReadError(filePath, error.value());
    if (!in)
        return fileReadError(filePath, errno);
    std::string data(fileSize, '\0');
    in.read(data.data(), static_cast<std::streamsize>(fileSize));
    if (in.bad() || in.gcount() != static_cast<std::streamsize>(fileSize))
        return fileReadError(filePath, errno != 0 ? errno : EIO);
    return data;
}

} // namespace vld
