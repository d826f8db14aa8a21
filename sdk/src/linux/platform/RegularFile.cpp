/*
 * Opens files for reading only when they are regular files, never following a link at the last
 * name, and returns -1 with errno set otherwise. One variant follows links step by step, but only
 * those that isTrustedLink accepts, and gives up after a fixed number of hops. Helpers build on
 * openRegularFile to test whether a file is readable or to read it whole. openZipArchive takes
 * over a descriptor either way: libzip owns it on success, and it is closed on failure.
 */
#include "common/platform/RegularFile.h"

#include "common/platform/FolderHandle.h"
#include "linux/platform/DescriptorCopy.h"
#include "linux/platform/LinkTarget.h"
#include "linux/platform/LinkTrust.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vld {

namespace {

// As the kernel allows.
constexpr int maximumLinks = 40;

// Without O_NONBLOCK the open of a FIFO would wait for a writer.
constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// The descriptor when it holds a regular file; otherwise closed, and -1.
int keepRegular(int descriptor)
{
    // A negative input passes straight through with the open's errno, so a caller can wrap ::open
    // directly.
    if (descriptor < 0)
        return -1;
    struct stat status { };
    const bool stated = ::fstat(descriptor, &status) == 0;
    if (!stated || !S_ISREG(status.st_mode)) {
        // The code is saved before close, which may change errno; a file that is not regular
        // reports EINVAL.
        const int code = stated ? EINVAL : errno;
        ::close(descriptor);
        errno = code;
        return -1;
    }
    return descriptor;
}

} // namespace

int openRegularFile(const boost::filesystem::path& path)
{
    return keepRegular(::open(path.c_str(), readFlags));
}

int openRegularFileThroughTrustedLinks(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    boost::filesystem::path current = boost::filesystem::absolute(path, error);
    // Each pass opens one name: the path, then at most 40 link targets, 41 opens in all.
    for (int links = 0; !error && links <= maximumLinks; ++links) {
        const FolderHandle folder = FolderHandle::open(current.parent_path(), false, error);
        if (error)
            break;
        const std::string name = current.filename().string();
        // The name is opened relative to the parent's descriptor, so the fstatat and isTrustedLink
        // checks below look at the same folder.
        const int descriptor = ::openat(folder.nativeHandle(), name.c_str(), readFlags);
        // Anything other than ELOOP ends the walk, since only that error means a link stands at
        // the name.
        if (descriptor >= 0 || errno != ELOOP)
            return keepRegular(descriptor);
        struct stat link { };
        if (::fstatat(folder.nativeHandle(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)
            || !isTrustedLink(folder.nativeHandle(), link)) {
            errno = ELOOP;
            return -1;
        }
        const std::optional<std::string> target = readLinkTarget(folder.nativeHandle(), name.c_str());
        if (!target)
            return -1;
        // A relative target resolves against the link's folder, so /a/b pointing to "../c" gives
        // /a/../c; an absolute target replaces the path.
        current = current.parent_path() / *target;
        if (boost::filesystem::path(*target).is_absolute())
            current = *target;
    }
    // An error from absolute or FolderHandle::open is reported as it is; otherwise the hops ran
    // out.
    errno = error ? error.value() : ELOOP;
    return -1;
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
    // errno is kept across close, so a caller sees why the read failed.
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
