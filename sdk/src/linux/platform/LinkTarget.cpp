#include "linux/platform/LinkTarget.h"

#include <fcntl.h>
#include <unistd.h>

namespace vld {

std::optional<std::string> readLinkTarget(int folder, const char* name)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t size = ::readlinkat(folder, name, target.data(), target.size());
        if (size < 0)
            return std::nullopt;
        // A text that fills the buffer may have been cut.
        if (static_cast<std::size_t>(size) < target.size()) {
            target.resize(static_cast<std::size_t>(size));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

} // namespace vld
