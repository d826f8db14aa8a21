#include "common/platform/RegularFile.h"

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
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int code = errno;
            ::close(descriptor);
            errno = code;
            return std::nullopt;
        }
        if (count == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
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
