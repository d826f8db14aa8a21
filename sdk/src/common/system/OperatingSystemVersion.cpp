/*
 * Parses os-release text line by line. Each line is trimmed, comment lines and lines without '='
 * are skipped, and the unquoted value of the first line whose key matches is returned. The product
 * name joins PRETTY_NAME and the kernel release. The version takes its major and minor from
 * VERSION_ID and its build from the kernel release's leading number, each read like atoi.
 */
#include "common/system/OperatingSystemVersion.h"

#include "common/system/Utf8.h"

#include <limits>

namespace vld {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string unquoted(std::string_view value)
{
    // Single quotes are stripped with no escapes. Inside double quotes, a backslash is dropped and
    // the character after it is kept literally; a backslash at the very end is kept.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    std::string text;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size())
            ++i;
        text.push_back(inner[i]);
    }
    return text;
}

// Read like the C library's atoi: leading blanks skipped, digits up to the first other character.
std::int32_t leadingNumber(std::string_view text)
{
    // npos when the text is all blank: the loop then does not run and 0 is returned, as for text
    // without leading digits. Values past the int32 maximum saturate there.
    std::size_t at = text.find_first_not_of(" \t");
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::string osReleaseValue(std::string_view osRelease, std::string_view key)
{
    while (!osRelease.empty()) {
        const auto end = osRelease.find('\n');
        const std::string_view line = trimmed(osRelease.substr(0, end));
        // Moves past this line before the tests, so that continue goes on to the next line. A last
        // line without a newline is read too.
        osRelease = end == std::string_view::npos ? std::string_view {} : osRelease.substr(end + 1);
        const auto equals = line.find('=');
        if (line.starts_with('#') || equals == std::string_view::npos || trimmed(line.substr(0, equals)) != key)
            continue;
        return unquoted(trimmed(line.substr(equals + 1)));
    }
    return {};
}

std::wstring productNameOf(std::string_view osRelease, std::string_view kernelRelease)
{
    return fromUtf8(osReleaseValue(osRelease, "PRETTY_NAME")) + L" " + fromUtf8(kernelRelease);
}

WindowsVersion versionOf(std::string_view osRelease, std::string_view kernelRelease)
{
    WindowsVersion version;
    const std::string id = osReleaseValue(osRelease, "VERSION_ID");
    version.major = leadingNumber(id);
    // Without a dot, minor stays 0: "12" gives 12.0, and "22.04" gives 22.4.
    if (const auto dot = id.find('.'); dot != std::string::npos)
        version.minor = leadingNumber(std::string_view(id).substr(dot + 1));
    // A kernel release such as "6.1.0-13" gives build 6.
    version.build = leadingNumber(kernelRelease);
    return version;
}

} // namespace vld
