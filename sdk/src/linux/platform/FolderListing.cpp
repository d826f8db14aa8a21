/*
 * Lists a folder held open by reopening "." relative to its descriptor, so the caller's handle is
 * neither moved nor closed, then reads the entries through a directory stream.
 */
#include "linux/platform/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vld {

std::vector<std::string> namesIn(const FolderHandle& folder, boost::system::error_code& error)
{
    std::vector<std::string> names;
    const int listing = ::openat(folder.nativeHandle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!stream) {
        error.assign(errno, boost::system::system_category());
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    // readdir returns null both at the end and on failure, so errno is cleared before each call
    // and only a nonzero value afterwards marks an error.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        error.assign(errno, boost::system::system_category());
    ::closedir(stream);
    return names;
}

} // namespace vld
