#include "common/platform/AppendFile.h"
#include "linux/platform/OpenOrCreate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vld {

AppendFile::~AppendFile()
{
    close();
}

bool AppendFile::open(const boost::filesystem::path& path, Start start)
{
    close();
    // Without O_NONBLOCK the open of a FIFO planted in the shared folder would
    // wait for a reader; the file is used only when it is a regular file.
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    descriptor = openOrCreate(path, flags, 0666);
    if (descriptor < 0)
        return false;
    struct stat status { };
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close();
        return false;
    }
    if (start == Start::Truncate && ftruncate(descriptor, 0) != 0) {
        close();
        return false;
    }
    // Processes of other users share the file; the umask must not close it to them.
    if (status.st_uid == geteuid() && (status.st_mode & 0777) != 0666)
        fchmod(descriptor, 0666);
    return true;
}

bool AppendFile::append(std::string_view record)
{
    if (descriptor < 0)
        return false;
    // O_APPEND makes each write land at the end as one piece; a short write is
    // only possible on a full disk, where the rest is lost anyway.
    std::size_t written = 0;
    while (written < record.size()) {
        const ssize_t n = ::write(descriptor, record.data() + written, record.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void AppendFile::close()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

std::optional<std::uint64_t> fileSize(const boost::filesystem::path& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

} // namespace vld
