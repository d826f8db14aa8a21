#include "common/platform/ProcessInfo.h"

#include "common/system/Utf8.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace vld {

std::uint32_t currentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

std::uint32_t currentThreadId()
{
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

void writeDebugOutput(const std::wstring& text)
{
    const std::string bytes = toUtf8(text);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

} // namespace vld
