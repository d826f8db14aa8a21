/*
 * Answers process and environment queries with POSIX calls and the Linux gettid system call,
 * converting text between UTF-8 and wide strings.
 */
#include "common/platform/ProcessInfo.h"

#include "common/system/Utf8.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

namespace vld {

std::uint32_t currentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

std::uint32_t currentThreadId()
{
    // This is the kernel thread id, which equals the process id on the main thread.
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

std::uint32_t invokingUserId()
{
    // pkexec sets this for the program it starts, whatever the caller's environment held.
    if (const char* text = std::getenv("PKEXEC_UID")) {
        std::uint32_t userId = 0;
        const char* end = text + std::strlen(text);
        const auto [rest, error] = std::from_chars(text, end, userId);
        // Only a value made wholly of digits within the 32-bit range is used; "1000" gives 1000,
        // while "10x" or an empty text falls back to getuid.
        if (error == std::errc() && rest == end && rest != text)
            return userId;
    }
    return static_cast<std::uint32_t>(getuid());
}

std::optional<std::wstring> environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return fromUtf8(value);
}

void setEnvironmentVariable(const char* name, const std::wstring& value)
{
    ::setenv(name, toUtf8(value).c_str(), 1);
}

void writeDebugOutput(const std::wstring& text)
{
    const std::string bytes = toUtf8(text);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
        // Writing stops at the first failed or empty write and leaves the rest unwritten; after a
        // partial write it resumes where that write ended.
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

} // namespace vld
