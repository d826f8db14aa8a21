#include "linux/platform/OpenOrCreate.h"

#include <cerrno>
#include <fcntl.h>

namespace vld {

int openOrCreate(const boost::filesystem::path& path, int flags, mode_t mode)
{
    // Another process may make or remove the file between the two opens.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int existing = ::open(path.c_str(), flags);
        if (existing >= 0 || errno != ENOENT)
            return existing;
        const int created = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (created >= 0 || errno != EEXIST)
            return created;
    }
    errno = EAGAIN;
    return -1;
}

} // namespace vld
