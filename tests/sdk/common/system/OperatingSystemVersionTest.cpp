/*
 * Checks how the product name and version numbers are drawn from os-release text and the kernel
 * release, and how error codes are printed. The product name is PRETTY_NAME, a space and the
 * kernel release. Major and minor come from VERSION_ID, and the build is the leading number of the
 * kernel release.
 */
#include "common/system/OperatingSystemVersion.h"
#include "common/system/ErrorCodeText.h"

#include <gtest/gtest.h>

#include <climits>

using namespace vld;

namespace {

// Sample os-release text; only PRETTY_NAME and VERSION_ID affect the results.
const std::string debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                           "NAME=\"Debian GNU/Linux\"\n"
                           "VERSION_ID=\"12\"\n"
                           "ID=debian\n";

struct SystemCase {
    const char* name;
    std::string osRelease;
    std::string kernelRelease;
    std::wstring productName;
    // The expected major, minor and build, where build is the first number of kernelRelease.
    std::int32_t major, minor, build;
};

class SystemVersion : public testing::TestWithParam<SystemCase> { };

TEST_P(SystemVersion, ReadsNameAndNumbers)
{
    const SystemCase& c = GetParam();
    EXPECT_EQ(productNameOf(c.osRelease, c.kernelRelease), c.productName);
    const WindowsVersion version = versionOf(c.osRelease, c.kernelRelease);
    EXPECT_EQ(version.major, c.major);
    EXPECT_EQ(version.minor, c.minor);
    EXPECT_EQ(version.build, c.build);
}

// With nothing known the name is a single space and every number is 0. Single quotes and unquoted
// values both work, and 04 reads as 4. Comment lines and a trailing CR are ignored, blanks around
// the key and the equals sign are trimmed, and escaped quotes are unescaped. A value of " 3.19.1"
// still gives 3 and 19, and the kernel "x" gives build 0. A key matches only as a whole name, so
// PRETTY_NAME_X is ignored. A major too large for int32 is clamped to INT_MAX.
INSTANTIATE_TEST_SUITE_P(Table, SystemVersion,
    testing::Values(
        SystemCase { "debian", debian, "6.1.0-18-amd64", L"Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64", 12, 0, 6 },
        SystemCase { "majorAndMinor", "PRETTY_NAME='Ubuntu 22.04.4 LTS'\nVERSION_ID=22.04\n", "5.15.0",
            L"Ubuntu 22.04.4 LTS 5.15.0", 22, 4, 5 },
        SystemCase { "nothingKnown", "", "", L" ", 0, 0, 0 },
        SystemCase { "noVersionId", "PRETTY_NAME=\"Arch Linux\"\nVERSION_ID=\n", "6.9.1-arch1-1",
            L"Arch Linux 6.9.1-arch1-1", 0, 0, 6 },
        SystemCase { "escapesAndComments",
            "# PRETTY_NAME=\"commented\"\n  PRETTY_NAME = \"Say \\\"hi\\\"\" \r\nVERSION_ID=\" 3.19.1\"\n", "x",
            L"Say \"hi\" x", 3, 19, 0 },
        SystemCase { "prefixOfOtherKey", "PRETTY_NAME_X=wrong\nPRETTY_NAME=right\n", "1", L"right 1", 0, 0, 1 },
        SystemCase { "hugeNumber", "VERSION_ID=99999999999.1\n", "", L" ", INT_MAX, 1, 0 }),
    [](const auto& info) { return info.param.name; });

TEST(ErrorCodeText, IsSignedDecimalWithoutGrouping)
{
    EXPECT_EQ(errorCodeText(0), L"0");
    EXPECT_EQ(errorCodeText(1234567), L"1234567");
    // Codes print as plain signed decimals with no grouping, and INT_MIN prints in full without
    // overflowing.
    EXPECT_EQ(errorCodeText(-2147024891), L"-2147024891");
    EXPECT_EQ(errorCodeText(INT_MIN), L"-2147483648");
}

} // namespace
