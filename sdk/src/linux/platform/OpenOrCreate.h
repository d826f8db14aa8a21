#pragma once
// Opening a file that other accounts share in a sticky folder, such as the
// data folder, making it when it is missing.

#include <boost/filesystem/path.hpp>

#include <sys/types.h>

namespace vld {

// The file opened with flags, or made with mode when missing; -1 with errno.
// O_CREAT is passed only together with O_EXCL, for a name that was missing:
// with fs.protected_regular the kernel refuses O_CREAT on another account's
// file in a sticky folder everyone may write, even where it would be opened.
int openOrCreate(const boost::filesystem::path& path, int flags, mode_t mode);

} // namespace vld
