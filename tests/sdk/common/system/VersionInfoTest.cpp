/*
 * Tests readVersionInfo on bytes held in memory and readVersionInfoStrings on paths. Each table
 * row builds a PE or ELF image with VersionFixtures, feeds it through readBytes and compares the
 * packed version and both strings. Inputs the reader cannot use are expected to give version 0 and
 * empty strings rather than errors. The path tests add links, non-files and the running test
 * binary. A final test truncates and corrupts fixtures to check that the reader stays within its
 * input.
 */
#include "common/system/VersionInfo.h"

#include "VersionFixtures.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;

namespace {

VersionInfo readBytes(const std::string& bytes)
{
    // Wraps the bytes in a stream, so the rows need no file on disk.
    std::istringstream stream(bytes);
    return readVersionInfo(stream);
}

// CompanyName comes first, before the two keys that are read, so the reader has to step over other
// keys.
const std::vector<VersionString> exampleStrings
    = { { u"CompanyName", u"Vostrelind" }, { u"ProductName", u"Example" }, { u"ProductId", u"example-id" } };

struct PackCase {
    const char* name;
    std::uint32_t major, minor, patch;
    std::uint32_t packed;
};

class PackVersion : public testing::TestWithParam<PackCase> { };

TEST_P(PackVersion, PacksMajorMinorPatch)
{
    EXPECT_EQ(packVersion(GetParam().major, GetParam().minor, GetParam().patch), GetParam().packed);
}

// The expected values show the layout: major in the top 16 bits, then minor and patch one byte
// each, so 1.2.3 gives 0x010203 = 66051. Only the low byte of a larger minor or patch is kept.
// Patch 300 adds 44, so 2.0.300 gives 131116, and minor 256 adds nothing.
INSTANTIATE_TEST_SUITE_P(Table, PackVersion,
    testing::Values(PackCase { "oneTwoThree", 1, 2, 3, 66051 }, PackCase { "patchAbove255", 2, 0, 300, 131116 },
        PackCase { "minorAbove255", 1, 256, 0, 65536 }, PackCase { "zero", 0, 0, 0, 0 },
        PackCase { "largest", 65535, 255, 255, 0xFFFFFFFFu }),
    [](const auto& info) { return info.param.name; });

struct FileCase {
    const char* name;
    std::string bytes;
    std::uint32_t version;
    std::wstring productName;
    std::wstring productId;
};

class VersionOfFile : public testing::TestWithParam<FileCase> { };

TEST_P(VersionOfFile, ReadsProductVersionAndStrings)
{
    const VersionInfo info = readBytes(GetParam().bytes);
    EXPECT_EQ(info.version, GetParam().version);
    EXPECT_EQ(info.productName, GetParam().productName);
    EXPECT_EQ(info.productId, GetParam().productId);
}

INSTANTIATE_TEST_SUITE_P(Pe, VersionOfFile,
    testing::Values(FileCase { "pe32Plus", makePeFile(makeVersionBlock({ 1, 2, 3, 4 }, exampleStrings)), 66051,
                        L"Example", L"example-id" },
        FileCase { "pe32", makePeFile(makeVersionBlock({ 2, 0, 300, 0 }, exampleStrings), PeKind::Pe32), 131116,
            L"Example", L"example-id" },
        FileCase { "withoutResource", makePeFile(std::nullopt), 0, L"", L"" },
        FileCase { "otherLanguageOnly", makePeFile(makeVersionBlock({ 1, 2, 3, 4 }, exampleStrings, u"040704b0")),
            66051, L"", L"" },
        FileCase { "tableKeyInCapitals", makePeFile(makeVersionBlock({ 1, 0, 0, 0 }, exampleStrings, u"040904E4")),
            65536, L"Example", L"example-id" },
        FileCase { "productIdMissing", makePeFile(makeVersionBlock({ 1, 0, 0, 0 }, { { u"ProductName", u"Example" } })),
            65536, L"Example", L"" },
        FileCase { "valueWithoutNul",
            makePeFile(
                makeVersionBlock({ 1, 0, 0, 0 }, { { u"ProductName", u"Example", false }, { u"ProductId", u"id" } })),
            65536, L"", L"id" },
        FileCase { "valueCutAtFirstNul",
            makePeFile(makeVersionBlock({ 1, 0, 0, 0 }, { { u"ProductName", std::u16string(u"Ex\0ample", 8) } })),
            65536, L"Ex", L"" },
        FileCase { "emptyValue", makePeFile(makeVersionBlock({ 1, 0, 0, 0 }, { { u"ProductName", u"", false } })),
            65536, L"", L"" },
        FileCase { "surrogatePair",
            makePeFile(makeVersionBlock({ 1, 0, 0, 0 }, { { u"ProductName", u"Key \U0001F3B9" } })), 65536,
            L"Key \U0001F3B9", L"" },
        FileCase { "loneSurrogate",
            makePeFile(makeVersionBlock({ 1, 0, 0, 0 }, { { u"ProductName", std::u16string(1, char16_t(0xD800)) } })),
            65536, L"\uFFFD", L"" }),
    [](const auto& info) { return info.param.name; });

// In the ELF rows the version note is found even after notes of other owners. The owner must match
// exactly and the type must be 1, or nothing is read. The description must hold the 4-byte version
// and both NUL-terminated texts. When the id lacks its NUL or the description is under 4 bytes,
// not even the version is taken.
INSTANTIATE_TEST_SUITE_P(Elf, VersionOfFile,
    testing::Values(FileCase { "ownNoteAfterOthers",
                        makeElfFile({ { "GNU", 3, std::string(20, '\x5A') },
                            { "Vostrelind", 1, versionNoteDescription(66051, "Example", "example-id") } }),
                        66051, L"Example", L"example-id" },
        FileCase { "elf32",
            makeElfFile({ { "Vostrelind", 1, versionNoteDescription(131116, "Ex", "e") } }, ElfClass::Elf32), 131116,
            L"Ex", L"e" },
        FileCase { "utf8Texts",
            makeElfFile({ { "Vostrelind", 1, versionNoteDescription(1, "Caf\xC3\xA9", "\xE2\x82\xAC") } }), 1,
            L"Caf\u00E9", L"\u20AC" },
        FileCase { "noVersionNote", makeElfFile({ { "GNU", 3, std::string(20, '\x5A') } }), 0, L"", L"" },
        FileCase { "otherOwnerSameType", makeElfFile({ { "Vostrelinds", 1, versionNoteDescription(7, "No", "no") } }),
            0, L"", L"" },
        FileCase {
            "otherType", makeElfFile({ { "Vostrelind", 2, versionNoteDescription(7, "No", "no") } }), 0, L"", L"" },
        FileCase { "idNotTerminated", makeElfFile({ { "Vostrelind", 1, std::string("\x07\0\0\0Name\0id", 11) } }), 0,
            L"", L"" },
        FileCase { "descriptionTooShort", makeElfFile({ { "Vostrelind", 1, "\x07" } }), 0, L"", L"" }),
    [](const auto& info) { return info.param.name; });

// Input that is empty, plain text or only a magic number gives version 0 and empty strings.
INSTANTIATE_TEST_SUITE_P(Other, VersionOfFile,
    testing::Values(FileCase { "empty", "", 0, L"", L"" }, FileCase { "text", "ProductName Example\n", 0, L"", L"" },
        FileCase { "onlyMz", "MZ", 0, L"", L"" },
        FileCase { "onlyElfMagic",
            "\x7f"
            "ELF",
            0, L"", L"" }),
    [](const auto& info) { return info.param.name; });

TEST(VersionOfFile, ReadsFromAPath)
{
    const auto folder = makeScratchFolder("version");
    const auto path = folder / "Example.dll";
    // The temporary stream is written and closed within this statement, before the file is read
    // through its path.
    std::ofstream(path.string(), std::ios::binary) << makePeFile(makeVersionBlock({ 1, 2, 3, 4 }, exampleStrings));

    const VersionInfo info = readVersionInfoStrings(path);
    EXPECT_EQ(info.version, 66051u);
    EXPECT_EQ(info.productName, L"Example");
    EXPECT_EQ(info.productId, L"example-id");
}

// Users link plug-ins in from elsewhere; in a folder that every account may
// write, another account's link is not followed.
TEST(VersionOfFile, FollowsOnlyLinksThatNoOtherAccountCouldHavePlaced)
{
    const auto folder = makeScratchFolder("version-links");
    const auto file = folder / "Example.dll";
    std::ofstream(file.string(), std::ios::binary) << makePeFile(makeVersionBlock({ 1, 2, 3, 4 }, exampleStrings));
    const auto own = folder / "own.dll";
    // A relative link made by this account points at the file beside it and is followed.
    boost::filesystem::create_symlink("Example.dll", own);
    EXPECT_EQ(readVersionInfoStrings(own).version, 66051u);

    // Giving a link to another account needs root, so without it only the first half runs.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to place a link as another account";
    const auto shared = makeScratchFolder("version-shared");
    // Mode 0777 makes the folder writable by every account, which is the case where the owner of a
    // link matters.
    boost::filesystem::permissions(shared, boost::filesystem::perms(0777));
    const auto planted = shared / "planted.dll";
    boost::filesystem::create_symlink(file, planted);
    // Only the link, not its target, is given to another account. Reading through it must then
    // give version 0.
    ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
    EXPECT_EQ(readVersionInfoStrings(planted).version, 0u);
}

TEST(VersionOfFile, PathsThatAreNotFilesGiveNothing)
{
    const auto folder = makeScratchFolder("version");
    const auto fifo = folder / "pipe.dll";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // A FIFO nobody writes to would block a reader that opened it.
    for (const auto& path : { folder / "missing.dll", folder, fifo }) {
        // Each of the three paths must yield empty results, and streaming the path into the
        // failure message shows which one failed.
        const VersionInfo info = readVersionInfoStrings(path);
        EXPECT_EQ(info.version, 0u) << path;
        EXPECT_TRUE(info.productName.empty()) << path;
        EXPECT_TRUE(info.productId.empty()) << path;
    }
}

TEST(VersionOfFile, OwnExecutableCarriesTheBuildVersion)
{
    unsigned major = 0, minor = 0, patch = 0;
    // VLD_VERSION_TEXT must parse as three unsigned numbers, or the test stops here.
    ASSERT_EQ(std::sscanf(VLD_VERSION_TEXT, "%u.%u.%u", &major, &minor, &patch), 3);

    // /proc/self/exe names the running test binary, so this checks the stamp its own build gave
    // it.
    const VersionInfo info = readVersionInfoStrings("/proc/self/exe");
    EXPECT_EQ(info.version, packVersion(major, minor, patch));
    EXPECT_EQ(info.productName, L"Vostrelind Version Test");
    EXPECT_EQ(info.productId, L"version-test");
}

// Every prefix of every fixture, then random corruptions of them: the reader
// must neither crash nor read outside the data (AddressSanitizer watches).
TEST(VersionOfFile, SurvivesTruncatedAndCorruptedFiles)
{
    const std::vector<std::string> fixtures = { makePeFile(makeVersionBlock({ 1, 2, 3, 4 }, exampleStrings)),
        makePeFile(makeVersionBlock({ 2, 0, 300, 0 }, exampleStrings), PeKind::Pe32),
        makeElfFile({ { "GNU", 3, std::string(20, '\x5A') },
            { "Vostrelind", 1, versionNoteDescription(66051, "Example", "example-id") } }),
        makeElfFile({ { "Vostrelind", 1, versionNoteDescription(1, "Ex", "e") } }, ElfClass::Elf32) };

    for (const std::string& fixture : fixtures) {
        // Every length from 0 to one byte short of the whole file is tried. Only a crash or an
        // out-of-bounds read, caught by the sanitizer, fails here.
        for (std::size_t length = 0; length < fixture.size(); ++length)
            readBytes(fixture.substr(0, length));
    }

    // A fixed seed makes every run apply the same corruptions, so a failure can be repeated.
    std::mt19937 random(20240611);
    const unsigned char interesting[] = { 0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF };
    for (int round = 0; round < 100'000; ++round) {
        std::string bytes = fixtures[random() % fixtures.size()];
        // One to eight bytes change per round, about half to the listed boundary values and the
        // rest to any byte. About one round in eight also truncates the result.
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int change = 0; change < changes; ++change) {
            const std::size_t at = random() % bytes.size();
            bytes[at] = static_cast<char>(random() % 2 ? interesting[random() % sizeof interesting] : random() % 256);
        }
        if (random() % 8 == 0)
            bytes.resize(random() % bytes.size());
        const VersionInfo info = readBytes(bytes);
        // Decoded text cannot hold more characters than the input has bytes, since each character
        // takes at least one byte. A longer string would show text taken from outside the data.
        ASSERT_LE(info.productName.size(), bytes.size());
        ASSERT_LE(info.productId.size(), bytes.size());
    }
}

} // namespace
