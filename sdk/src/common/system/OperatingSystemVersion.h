#pragma once
// The operating system's name and version as the diagnostics and the issue
// checks show them, built from the text of os-release and the kernel release.

#include <cstdint>
#include <string>
#include <string_view>

namespace vld {

struct WindowsVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t build = 0;
};

// A value of an os-release file (KEY=value lines, shell-style quoting); empty when missing.
std::string osReleaseValue(std::string_view osRelease, std::string_view key);

// "PRETTY_NAME", one blank, the kernel release; the blank is there even when a part is missing.
std::wstring productNameOf(std::string_view osRelease, std::string_view kernelRelease);

// Major and minor from "VERSION_ID" ("12", "22.04"), build from the kernel release's leading number.
WindowsVersion versionOf(std::string_view osRelease, std::string_view kernelRelease);

} // namespace vld
