#include "common/platform/RegularFile.h"

#include "linux/platform/DescriptorCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vld {

int openRegularFile(const boost::filesystem::path& path)
{
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat status { };
    const bool stated = ::fstat(descriptor, &status) == 0;
    if (!stated || !S_ISREG(status.st_mode)) {
        const int code = stated ? EINVAL : errno;
        ::close(descriptor);
        errno = code;
        return -1;
    }
    return descriptor;
}

bool isReadableRegularFile(const boost::filesystem::path& path)
{
    const int descriptor = openRegularFile(path);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

std::optional<std::string> readRegularFile(const boost::filesystem::path& path)
{
    const int descriptor = openRegularFile(path);
    if (descriptor < 0)
        return std::nullopt;
    std::string content;
    const bool read = readAll(descriptor, content);
    const int code = errno;
    ::close(descriptor);
    if (!read) {
        errno = code;
        return std::nullopt;
    }
    return content;
}

zip_t* openZipArchive(int descriptor)
{
    int error = 0;
    zip_t* archive = zip_fdopen(descriptor, ZIP_RDONLY, &error);
    if (!archive)
        ::close(descriptor);
    return archive;
}

} // namespace vld
