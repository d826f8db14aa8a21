/*
 * Builds zip archives with libzip in scratch folders, runs unzip(archive, account, prefix, target,
 * deleteMeta) and compares the resulting file tree as a map of relative names to contents or link
 * targets. The layout table shows how the prefix selects entries and maps them under the target.
 * The hostile table shows refused names and links ending the extraction with the target untouched.
 * Further tests cover a CRC failure, replacing the whole target in one step, an archive with no
 * matching entries, unreadable or untrusted archives, file modes, removal of meta side files, and
 * root unpacking a package for the user who downloaded it.
 */
#include "common/system/Unzip.h"

#include "common/platform/FileTrust.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/Utf8.h"
#include "installer/support/AsNobody.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <zip.h>

#include <deque>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using namespace vld;
using namespace vld::test;

namespace {

struct Entry {
    std::string name;
    std::string content;
    // Unix mode bits; a link when S_IFLNK, a folder entry when the name ends in "/".
    unsigned mode = 0100644;
    // The lowest byte of the external attributes, where DOS keeps its own.
    unsigned dosAttributes = 0;
};

// Names ending in "/" become folder entries through zip_dir_add and get no attributes. Files are
// stored uncompressed, so their bytes appear verbatim in the archive, which corruptContent relies
// on.
void writeArchive(const fs::path& path, const std::vector<Entry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const Entry& entry : entries) {
        zip_int64_t index;
        if (entry.name.ends_with('/')) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The buffer is not freed by libzip (the last argument is 0), and the data must stay
            // valid until zip_close. entry.content lives in the caller's vector for the whole
            // call.
            zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
            // The Unix mode goes in the high 16 bits and the DOS attributes in the low byte. For
            // example, the default 0100644 with no DOS attributes gives 0100644 << 16.
            zip_file_set_external_attributes(
                archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, entry.mode << 16 | entry.dosAttributes);
        }
        ASSERT_GE(index, 0) << entry.name;
    }
    ASSERT_EQ(zip_close(archive), 0);
    // Whatever the umask: only an archive nobody else may write is unpacked.
    fs::permissions(path, fs::perms(0644));
}

// Every file and link below the folder, as relative name -> content or "-> target".
std::map<std::string, std::string> treeOf(const fs::path& folder)
{
    std::map<std::string, std::string> tree;
    // A target that was never created gives an empty map, which lets tests compare it with an
    // expected empty tree.
    if (!fs::exists(folder))
        return tree;
    // Folders are not listed, only what they contain. symlink_status keeps links from being
    // followed, so a link is recorded by its target text and never descended into.
    for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
        const std::string name = entry->path().lexically_relative(folder).string();
        if (fs::is_symlink(entry->symlink_status()))
            tree[name] = "-> " + fs::read_symlink(entry->path()).string();
        else if (fs::is_regular_file(entry->symlink_status()))
            tree[name] = readFile(entry->path());
    }
    return tree;
}

// A regular-link type (S_IFLNK, 0120000) with permission bits 0777. The entry's content is the
// link target.
const unsigned linkMode = 0120777;

struct LayoutCase {
    const char* name;
    std::vector<Entry> entries;
    std::wstring prefix;
    // The name under "out" where the content selected by the prefix is placed. It is a folder or a
    // single file, depending on what the prefix selects.
    const char* target;
    std::map<std::string, std::string> expected;
};

class UnzipLayout : public testing::TestWithParam<LayoutCase> { };

TEST_P(UnzipLayout, PlacesTheSelectedEntries)
{
    const fs::path folder = test::makeScratchFolder("layout");
    writeArchive(folder / "package.zip", GetParam().entries);
    unzip(folder / "package.zip", currentAccount(), GetParam().prefix, folder / "out" / GetParam().target, false);
    EXPECT_EQ(treeOf(folder / "out"), GetParam().expected);
}

// The prefix is matched as raw bytes and stripped. So "Example.vst2_64" takes "Example.vst2_64x"
// as t/x but not "Example.vst3_64/...", and an entry equal to the prefix becomes the target file
// itself. An entry is a folder by its DOS attribute alone in folderByAttributeOnly. The prefix is
// compared in UTF-8 in utf8Names. Links are kept as links when they resolve inside the target,
// even through another link.
INSTANTIATE_TEST_SUITE_P(Table, UnzipLayout,
    testing::Values(
        LayoutCase { "prefixSelects",
            { { "presets/", "" }, { "presets/a/", "" }, { "presets/a/b.txt", "b" }, { "other/c.txt", "c" } },
            L"presets/", "t", { { "t/a/b.txt", "b" } } },
        LayoutCase { "folderByAttributeOnly", { { "presets/a", "", 040755, 0x10 }, { "presets/a/b.txt", "b" } },
            L"presets/", "t", { { "t/a/b.txt", "b" } } },
        LayoutCase { "emptyPrefixTakesAll", { { "a.txt", "a" }, { "d/e.txt", "e" } }, L"", "t",
            { { "t/a.txt", "a" }, { "t/d/e.txt", "e" } } },
        LayoutCase { "bytePrefix", { { "Example.vst2_64x", "x" }, { "Example.vst3_64/Contents/y", "y" } },
            L"Example.vst2_64", "t", { { "t/x", "x" } } },
        LayoutCase { "prefixWithoutSlash", { { "Example.vst3_64/Contents/y", "y" } }, L"Example.vst3_64",
            "Example.vst3", { { "Example.vst3/Contents/y", "y" } } },
        LayoutCase { "entryEqualToPrefix", { { "Example.vst2_64", "binary" }, { "Example.vst3_64/z", "z" } },
            L"Example.vst2_64", "Example.so", { { "Example.so", "binary" } } },
        LayoutCase { "utf8Names", { { "pr\xC3\xA9sets/\xE2\x82\xAC.txt", "euro" } }, L"pr\u00E9sets/", "t",
            { { "t/\xE2\x82\xAC.txt", "euro" } } },
        LayoutCase { "linkInsideTarget",
            { { "lib/libx.so.1", "code" }, { "lib/libx.so", "libx.so.1", linkMode }, { "up", "lib/../lib", linkMode } },
            L"", "t",
            { { "t/lib/libx.so.1", "code" }, { "t/lib/libx.so", "-> libx.so.1" }, { "t/up", "-> lib/../lib" } } },
        LayoutCase { "linkDownThroughALink",
            { { "v/a/x.so", "code" }, { "v/current", "a", linkMode }, { "x.so", "v/current/x.so", linkMode },
                { "w/up", "../v/current", linkMode } },
            L"", "t",
            { { "t/v/a/x.so", "code" }, { "t/v/current", "-> a" }, { "t/x.so", "-> v/current/x.so" },
                { "t/w/up", "-> ../v/current" } } }),
    [](const auto& info) { return info.param.name; });

struct HostileCase {
    const char* name;
    std::vector<Entry> entries;
    // A piece of text that the thrown error's message must contain.
    const char* message;
};

class UnzipHostile : public testing::TestWithParam<HostileCase> { };

// What stands at the target and every name beside it, as relative name -> content.
std::map<std::string, std::string> besideTarget(const fs::path& folder)
{
    std::map<std::string, std::string> tree = treeOf(folder);
    // The archive sits in the same scratch folder, so it is removed to leave only the target and
    // anything stray beside it.
    tree.erase("package.zip");
    return tree;
}

// A refused or damaged entry ends the extraction: what stood at the target
// stays as it was, nothing made on the way is left beside it, and nothing is
// written outside the target.
TEST_P(UnzipHostile, StopsAtTheBadEntryAndLeavesTheTargetAsItWas)
{
    const fs::path folder = test::makeScratchFolder("hostile");
    std::vector<Entry> entries = GetParam().entries;
    // An entry before the bad one and one after it. Neither may be left behind, which shows that
    // the extraction stops at the bad entry and discards what it had made.
    entries.insert(entries.begin(), Entry { "first.txt", "first" });
    entries.push_back(Entry { "later.txt", "later" });
    writeArchive(folder / "package.zip", entries);
    // A file already installed at the target must keep its old content after the failure.
    writeFile(folder / "out" / "first.txt", "installed");

    try {
        unzip(folder / "package.zip", currentAccount(), L"", folder / "out", false);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
    EXPECT_EQ(besideTarget(folder), (std::map<std::string, std::string> { { "out/first.txt", "installed" } }));
    EXPECT_FALSE(fs::exists(folder / "escaped"));
    // An absolute entry name must not have been written anywhere on the system.
    EXPECT_FALSE(fs::exists("/tmp/escaped-by-unzip"));
}

// The two "climb" cases differ only in entry order. With a/s pointing at ".", a/e's target leaves
// the target folder whichever link comes first. linkTooLong uses a 5000-byte target.
INSTANTIATE_TEST_SUITE_P(Table, UnzipHostile,
    testing::Values(HostileCase { "parentElement", { { "../escaped", "x" } }, "Refused zip entry '../escaped'" },
        HostileCase { "parentInTheMiddle", { { "a/../../escaped", "x" } }, "Refused zip entry 'a/../../escaped'" },
        HostileCase {
            "absoluteName", { { "/tmp/escaped-by-unzip", "x" } }, "Refused zip entry '/tmp/escaped-by-unzip'" },
        HostileCase { "linkOutside", { { "out-link", "../escaped", linkMode } }, "Refused zip entry 'out-link'" },
        HostileCase { "absoluteLink", { { "abs-link", "/tmp", linkMode } }, "Refused zip entry 'abs-link'" },
        HostileCase { "writeThroughLink", { { "inner", ".", linkMode }, { "inner/escaped", "x" } },
            "Refused zip entry 'inner/escaped': it passes through the link" },
        // The kernel takes ".." from where a link leads, not from its name.
        HostileCase { "climbThroughAnEarlierLink", { { "a/s", ".", linkMode }, { "a/e", "s/../../escaped", linkMode } },
            "Refused zip entry 'a/e'" },
        HostileCase { "climbThroughALaterLink", { { "a/e", "s/../../escaped", linkMode }, { "a/s", ".", linkMode } },
            "Refused zip entry 'a/e'" },
        HostileCase {
            "linkTooLong", { { "long-link", std::string(5000, 'a'), linkMode } }, "Refused zip entry 'long-link'" }),
    [](const auto& info) { return info.param.name; });

// Flips one byte of a stored entry's data, so that its CRC-32 no longer matches.
void corruptContent(const fs::path& path, const std::string& content)
{
    std::string bytes = readFile(path);
    // The first match must be the stored content itself, so the content should not also appear,
    // for example, as an entry name.
    const std::size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    // XOR with 0x20 changes one bit of the byte, which is enough for the stored CRC-32 to stop
    // matching.
    bytes[at] ^= 0x20;
    fs::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(Unzip, CorruptedCrcFailsAndLeavesTheInstalledFilesAsTheyWere)
{
    const fs::path folder = test::makeScratchFolder("crc");
    writeArchive(folder / "package.zip",
        { { "first.txt", "first" }, { "damaged.bin", "DAMAGED-CONTENT" }, { "later.txt", "later" } });
    corruptContent(folder / "package.zip", "DAMAGED-CONTENT");
    writeFile(folder / "out" / "damaged.bin", "installed");
    try {
        unzip(folder / "package.zip", currentAccount(), L"", folder / "out", false);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        // The message names the damaged entry and the target folder, not the archive.
        EXPECT_EQ(std::string(error.what()),
            "Unknown error unzipping 'damaged.bin' from '" + (folder / "out").string() + "'");
    }
    EXPECT_EQ(besideTarget(folder), (std::map<std::string, std::string> { { "out/damaged.bin", "installed" } }));
}

// The package's tree takes the place of the installed one as a whole, in
// one step: nothing of the old one is left in it, nothing is written into
// it, and a second name of the old folder sees the old content to the end.
TEST(Unzip, ReplacesTheTargetWholeWithoutWritingIntoIt)
{
    const fs::path folder = test::makeScratchFolder("whole");
    // With the prefix "Tess.core_64", without a slash, these entries become out/Tess.so and
    // out/voices.
    writeArchive(folder / "package.zip", { { "Tess.core_64/Tess.so", "new engine" }, { "Tess.core_64/voices", "v" } });
    writeFile(folder / "out" / "Tess.so", "old engine");
    writeFile(folder / "out" / "stale.dat", "from the version before");
    // A descriptor on the old folder stays valid after the folder is renamed or removed. A link
    // count of 0 then shows that it was unlinked as a whole rather than emptied and refilled.
    const int held = ::open((folder / "out").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);

    unzip(folder / "package.zip", currentAccount(), L"Tess.core_64", folder / "out", false);
    EXPECT_EQ(besideTarget(folder),
        (std::map<std::string, std::string> { { "out/Tess.so", "new engine" }, { "out/voices", "v" } }));
    struct stat oldFolder { };
    EXPECT_EQ(::fstat(held, &oldFolder), 0);
    EXPECT_EQ(oldFolder.st_nlink, 0u) << "the old folder was written into rather than replaced";
    ::close(held);

    // A target that is one file, replacing a folder.
    writeArchive(folder / "package.zip", { { "Tess.core_64", "one-file engine" } });
    // An entry equal to the prefix turns the target into that one file, replacing the folder.
    unzip(folder / "package.zip", currentAccount(), L"Tess.core_64", folder / "out", false);
    EXPECT_EQ(besideTarget(folder), (std::map<std::string, std::string> { { "out", "one-file engine" } }));
}

TEST(Unzip, AnArchiveWithNothingForThePrefixLeavesTheTargetAlone)
{
    const fs::path folder = test::makeScratchFolder("nothing");
    writeArchive(folder / "package.zip", { { "Other.vst3_64/x", "x" } });
    writeFile(folder / "out" / "x", "installed");
    // No entry matches the prefix, so nothing is unpacked and the installed file stays.
    unzip(folder / "package.zip", currentAccount(), L"Tess.core_64", folder / "out", false);
    EXPECT_EQ(besideTarget(folder), (std::map<std::string, std::string> { { "out/x", "installed" } }));
}

struct UnreadableCase {
    const char* name;
    // Text written over the archive file. Null keeps the file as built, or absent in the "missing"
    // case.
    const char* content;
    // Why the file is not trusted; null for a trusted file that holds no archive.
    const char* whyNot = nullptr;
};

class UnzipUnreadable : public testing::TestWithParam<UnreadableCase> { };

TEST_P(UnzipUnreadable, ThrowsAndExtractsNothing)
{
    const fs::path folder = test::makeScratchFolder("unreadable");
    const fs::path zip = folder / "package.zip";
    const std::string name = GetParam().name;
    // "truncated" is a real archive cut to half its size. "writableByOthers" is a real archive
    // given mode 0646. "missing" never creates the file, so its mode is not set.
    if (name == "truncated" || name == "writableByOthers")
        writeArchive(zip, { { "a.txt", std::string(1000, 'a') }, { "b.txt", "b" } });
    if (name == "truncated")
        fs::resize_file(zip, fs::file_size(zip) / 2);
    if (GetParam().content)
        fs::ofstream(zip) << GetParam().content;
    if (name != "missing")
        fs::permissions(zip, fs::perms(name == "writableByOthers" ? 0646 : 0644));
    try {
        unzip(zip, currentAccount(), L"", folder / "out", false);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        // Untrusted files get "Refusing to unpack ..." with the reason. Trusted files that are not
        // a readable zip get "Unable to read zip file".
        EXPECT_EQ(std::string(error.what()),
            GetParam().whyNot ? "Refusing to unpack '" + zip.string() + "': " + GetParam().whyNot
                              : "Unable to read zip file: '" + zip.string() + "'");
    }
    // Failing before any entry is read means the target is never created.
    EXPECT_FALSE(fs::exists(folder / "out"));
}

INSTANTIATE_TEST_SUITE_P(Table, UnzipUnreadable,
    testing::Values(UnreadableCase { "missing", nullptr, "it cannot be read" },
        UnreadableCase { "notAZip", "just some text" }, UnreadableCase { "empty", "" },
        UnreadableCase { "truncated", nullptr },
        UnreadableCase { "writableByOthers", nullptr, "it is writable by other users" }),
    [](const auto& info) { return info.param.name; });

unsigned modeOf(const fs::path& path)
{
    struct stat status { };
    // lstat, so a link's own mode is read and not its target's. Only the permission bits are
    // returned.
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST(Unzip, SetsModesAndReplacesExistingFiles)
{
    const fs::path folder = test::makeScratchFolder("modes");
    // The archive's modes are not copied as they are. 0700 is expected to become 0755, and 0666 to
    // become 0644.
    writeArchive(folder / "package.zip", { { "plugin.so", "code", 0100700 }, { "data.bin", "data", 0100666 } });
    fs::create_directories(folder / "out");
    fs::ofstream(folder / "out/plugin.so") << "old version";
    // data.bin is a link to a file that does not exist. Extracting must replace the link itself,
    // so victim is never created through it.
    fs::create_symlink(folder / "victim", folder / "out/data.bin");

    unzip(folder / "package.zip", currentAccount(), L"", folder / "out", false);
    EXPECT_EQ(readFile(folder / "out/plugin.so"), "code");
    EXPECT_EQ(modeOf(folder / "out/plugin.so"), 0755u);
    EXPECT_EQ(modeOf(folder / "out/data.bin"), 0644u);
    EXPECT_FALSE(fs::exists(folder / "victim"));
}

// The payload goes into the cache beside what is there already.
TEST(Unzip, DeleteMetaRemovesTheSideFileOfEachExtractedFile)
{
    const fs::path folder = test::makeScratchFolder("meta");
    writeArchive(folder / "payload.zip", { { "files/x.zip", "x" } });
    fs::create_directories(folder / "cache/files");
    fs::ofstream(folder / "cache/files/x.zip.meta") << "Last-Modified";
    fs::ofstream(folder / "cache/files/other.zip.meta") << "Last-Modified";

    fs::ofstream(folder / "cache/files/other.zip") << "another download";

    // With deleteMeta true, x.zip.meta beside the extracted x.zip is removed. other.zip and its
    // meta are not in the archive, so both stay as they were.
    unzip(folder / "payload.zip", currentAccount(), L"", folder / "cache", true);
    EXPECT_EQ(readFile(folder / "cache/files/x.zip"), "x");
    EXPECT_FALSE(fs::exists(folder / "cache/files/x.zip.meta"));
    EXPECT_TRUE(fs::exists(folder / "cache/files/other.zip.meta"));
    EXPECT_EQ(readFile(folder / "cache/files/other.zip"), "another download");
}

// Root's client unpacks for a user the package that the user's download put
// in the user's own folder, below a home that only the user may enter; for
// any other account it is refused.
TEST(Unzip, PackageInTheUsersOwnDownloadFolderIsUnpackedForThatUser)
{
    // Switching to another account needs an effective user id of 0, so the test is skipped
    // otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a user";
    constexpr uid_t user = 65533;
    // Mode 0711 lets the user pass through the scratch root to reach the home folder without being
    // able to list the root.
    fs::permissions(processRoot().path(), fs::perms(0711));
    const fs::path home = makeScratchFolder("home");
    ASSERT_EQ(::chown(home.c_str(), user, user), 0);
    fs::permissions(home, fs::perms(0700));
    const OwnCacheFolder ownCache(home / ".cache", user);
    fs::path zip;
    {
        // For this scope the test acts as the user, so the download folder and the archive in it
        // belong to that user.
        const AsAccount asUser(user);
        const Result<fs::path> folder = privateDownloadFolder();
        ASSERT_TRUE(folder.ok()) << toUtf8(folder.error().toString());
        zip = folder.value() / "package.zip";
        writeArchive(zip, { { "plugin.so", "code" } });
    }
    const fs::path out = makeScratchFolder("unpacked") / "out";

    // Asked for another account, the same archive is refused as untrusted and nothing is unpacked.
    // For the user who owns it, the unpack succeeds.
    EXPECT_THROW(unzip(zip, nobodyUserId, L"", out, false), UntrustedArchive);
    EXPECT_FALSE(fs::exists(out));
    unzip(zip, user, L"", out, false);
    EXPECT_EQ(readFile(out / "plugin.so"), "code");
}

} // namespace
