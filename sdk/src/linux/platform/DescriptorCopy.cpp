/*
 * Loops reads and writes to completion, retrying calls that EINTR interrupted and reporting
 * failures through errno.
 */
#include "linux/platform/DescriptorCopy.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

namespace vld {

bool writeAll(int file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of nothing sets no errno of its own.
            if (written == 0)
                errno = EIO;
            return false;
        }
        // A partial write drops only the bytes it wrote, and the loop sends the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool readAll(int file, std::string& bytes)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        // Appends rather than replaces, so earlier contents stay; after a failure the bytes read
        // so far remain.
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

int copyContent(int input, int output)
{
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        // Reads from the input's current offset, so a caller wanting the whole file seeks to 0
        // first.
        const ssize_t got = ::read(input, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        // writeAll leaves errno set, EIO when a write took nothing, and that is the code returned.
        if (!writeAll(output, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return errno;
    }
}

} // namespace vld
