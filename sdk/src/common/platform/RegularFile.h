#pragma once
// Opening files of the shared data folder, where any local user may put
// anything: a link is never followed, and a FIFO or a device is never used,
// so nothing planted there can make a process wait for ever on an open or a
// read, or read what a link points to.

#include <boost/filesystem/path.hpp>

#include <zip.h>

#include <optional>
#include <string>

namespace vld {

// A read-only descriptor (close-on-exec) of the regular file at the path, or
// -1 with errno set (EINVAL when something else than a regular file is there).
int openRegularFile(const boost::filesystem::path& path);

// The same, but a link at the end of the path is followed where the walk of
// common/platform/FolderHandle.h follows a link (only root or this user can
// have put it there), as are the links on the way: for files that a user may
// reach through links of their own, such as plug-ins.
int openRegularFileThroughTrustedLinks(const boost::filesystem::path& path);

// Whether the path holds a regular file that this process may read; errno tells why not.
bool isReadableRegularFile(const boost::filesystem::path& path);

// The whole content of the regular file at the path; empty with errno set
// when there is none or it cannot be read.
std::optional<std::string> readRegularFile(const boost::filesystem::path& path);

// The zip archive read from the descriptor of a regular file, which it takes
// over: the archive closes it, or it is closed at once when the file holds no
// archive (null then).
zip_t* openZipArchive(int descriptor);

} // namespace vld
