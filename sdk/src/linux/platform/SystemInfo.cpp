#include "common/platform/SystemInfo.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/utsname.h>
#include <unistd.h>

namespace vld {

namespace {

std::string osReleaseText()
{
    // The second place is where os-release(5) says to look when the first is missing.
    for (const char* path : { "/etc/os-release", "/usr/lib/os-release" }) {
        std::ifstream file(path, std::ios::binary);
        if (file)
            return std::string(std::istreambuf_iterator<char>(file), {});
    }
    return {};
}

std::string kernelRelease()
{
    struct utsname names { };
    return ::uname(&names) == 0 ? names.release : "";
}

} // namespace

bool isProcessElevated()
{
    return ::geteuid() == 0;
}

bool isProcessRunning(int processId)
{
    // 0 and negative ids name process groups for kill(), never one process.
    if (processId <= 0)
        return false;
    return ::kill(processId, 0) == 0 || errno == EPERM;
}

std::wstring windowsProductName()
{
    return productNameOf(osReleaseText(), kernelRelease());
}

WindowsVersion windowsVersion()
{
    return versionOf(osReleaseText(), kernelRelease());
}

} // namespace vld
