/*
 * Tests how a Plugin built from a catalogue entry and a Configuration reports what is installed,
 * plus two helpers for package names. The scan cases write versioned binaries, unstamped files or
 * bare bundle folders under a scratch root, then check that scanInstalled picks the lowest version
 * among enabled, offered formats and fires installedChanged once. Versions are packed as major<<16
 * | minor<<8 | patch, and a found item without a readable stamp counts as 1. Further cases cover
 * the "free" flag, the required entry keys, isPlainPathElement and the encoding of
 * packageServerPath.
 */
#include "common/engine/CatalogueNames.h"
#include "common/engine/Plugin.h"

#include "installer/support/PackageFixtures.h"
#include "sdk/common/system/VersionFixtures.h"
#include "support/TemporaryRoot.h"

#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

// Holds only the three keys the Plugin constructor requires; "free" is added only for non-empty
// text, so the empty case tests an absent key.
pt::ptree entry(const std::string& free = "")
{
    pt::ptree tree;
    tree.put("id", "comp");
    tree.put("displayName", "Comp");
    tree.put("fileName", "Comp");
    if (!free.empty())
        tree.put("free", free);
    return tree;
}

// The fourth version part is fixed, and no expected value depends on it: versioned(1, 1, 0) is
// expected to read back as 0x00010100.
std::string versioned(std::uint16_t major, std::uint16_t minor, std::uint16_t patch)
{
    return makePeFile(makeVersionBlock({ major, minor, patch, 7 }, {}));
}

// Gives an ELF binary a stamp packed with packVersion rather than a PE version resource, so both
// ways of reading a version are covered.
std::string stampedElf(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    return makeStampedElfFile("Comp", packVersion(major, minor, patch));
}

enum Item { Vst2, Vst3, Vst3Binary, AaxBundle, AaxBinary, Bank };

struct ScanCase {
    const char* name;
    std::vector<std::pair<Item, std::string>> files; // empty content: a folder
    std::vector<std::wstring> offered;
    std::vector<std::int32_t> disabled;
    // Passed to addRelease; the bank cases expect this value back as the installed version.
    std::uint32_t latestRelease;
    // The expected installedVersion, where 0 means nothing was found.
    std::uint32_t installed;
};

class ScanTest : public testing::TestWithParam<ScanCase> {
protected:
    fs::path pathOf(Item item) const
    {
        switch (item) {
        case Vst2:
            return root / "vst2" / "Comp.dll";
        case Vst3:
            return root / "usr/local/lib/vst3/Vostrelind" / "Comp.vst3";
        case Vst3Binary:
            // Built on the Vst3 path, so the binary sits inside the bundle folder that hosts see
            // as the plug-in.
            return pathOf(Vst3) / "Contents" / "x86_64-linux" / "Comp.so";
        case AaxBundle:
            return root / "usr/local/lib/Avid/Audio/Plug-Ins/Vostrelind" / "Comp.aaxplugin";
        case AaxBinary:
            // The AAX binary has the same name as its bundle but sits two folders below it.
            return pathOf(AaxBundle) / "Contents" / "x64" / "Comp.aaxplugin";
        case Bank:
            return root / "var/lib/Vostrelind/banks" / "Comp.bank";
        }
        // Reached only for a value outside the enum.
        return {};
    }

    fs::path root = makeScratchFolder("scan");
};

TEST_P(ScanTest, LowestInstalledFormatCounts)
{
    const ScanCase& c = GetParam();
    // The DisabledRowIsNeverScanned and AaxRowDisabled cases show that setting 0 is the VST2 row
    // and setting 4 the AAX row; the AAX row takes the folder held by formatSettings[2].
    auto configuration = makePtr<Configuration>(layoutIn(root));
    configuration->setFormatPath(0, (root / "vst2").wstring());
    configuration->setFormatPath(4, configuration->formatSettings[2].folder);
    // Rows are matched by id, not by position, and every row with a listed id is turned off.
    for (const std::int32_t id : c.disabled) {
        for (FormatSetting& row : configuration->formatSettings) {
            if (row.id == id)
                row.enabled = false;
        }
    }
    for (const auto& [item, content] : c.files) {
        if (content.empty())
            fs::create_directories(pathOf(item));
        else
            writeFile(pathOf(item), content);
    }

    auto plugin = makePtr<Plugin>(entry(), configuration);
    plugin->addRelease(c.latestRelease);
    for (const std::wstring& format : c.offered)
        plugin->addFormat(format);
    int changes = 0;
    // Counts signals so the test can check that one scan fires exactly one change, even when
    // nothing is found.
    plugin->installedChanged.connect(plugin, [&changes](Plugin&) { ++changes; });
    plugin->scanInstalled();
    // In MinorAndPatchPackedModulo256, 257 and 258 keep only their low byte, giving 0x00030102; in
    // ComparedUnsigned, major 0x8000 packs to 0x80000000, which is above 0x00020000 as an unsigned
    // value, so 2.0.0 wins.
    EXPECT_EQ(plugin->installedVersion, c.installed);
    EXPECT_EQ(plugin->isInstalled(), c.installed != 0);
    EXPECT_EQ(changes, 1);
}

const std::vector<std::wstring> everyFormat { L"vst2", L"vst3", L"aax", L"bank" };

// The name lambda turns each case's name into its test's name suffix.
INSTANTIATE_TEST_SUITE_P(Installations, ScanTest,
    testing::Values(ScanCase { "NothingInstalled", {}, everyFormat, {}, 5, 0 },
        ScanCase { "FileWithoutVersionStampCountsAsOne", { { Vst3, "not a program" } }, everyFormat, {}, 5, 1 },
        ScanCase {
            "PeWithoutVersionResourceCountsAsOne", { { Vst3, makePeFile(std::nullopt) } }, everyFormat, {}, 5, 1 },
        ScanCase { "LowestFormatWins", { { Vst2, versioned(1, 2, 3) }, { Vst3Binary, versioned(1, 1, 0) } },
            everyFormat, {}, 5, 0x00010100 },
        ScanCase { "MinorAndPatchPackedModulo256", { { Vst3Binary, versioned(3, 257, 258) } }, everyFormat, {}, 5,
            0x00030102 },
        ScanCase { "ComparedUnsigned", { { Vst2, versioned(0x8000, 0, 0) }, { Vst3Binary, versioned(2, 0, 0) } },
            everyFormat, {}, 5, 0x00020000 },
        ScanCase { "DisabledRowIsNeverScanned", { { Vst2, versioned(1, 0, 0) }, { Vst3Binary, versioned(2, 0, 0) } },
            everyFormat, { 0 }, 5, 0x00020000 },
        ScanCase { "FormatNotOfferedIsNeverScanned",
            { { Vst2, versioned(1, 0, 0) }, { Vst3Binary, versioned(2, 0, 0) } }, { L"vst3" }, {}, 5, 0x00020000 },
        // A VST3 plug-in is a bundle folder; its stamp is on the binary that hosts load.
        ScanCase { "Vst3VersionComesFromTheBinaryInTheBundle", { { Vst3Binary, stampedElf(1, 2, 3) } }, everyFormat, {},
            5, 0x00010203 },
        ScanCase { "Vst3BinaryBelowAVst2File", { { Vst2, versioned(1, 2, 4) }, { Vst3Binary, stampedElf(1, 2, 3) } },
            everyFormat, {}, 5, 0x00010203 },
        ScanCase {
            "Vst3BundleWithUnstampedBinaryCountsAsOne", { { Vst3Binary, "not a program" } }, everyFormat, {}, 5, 1 },
        ScanCase { "Vst3BundleWithoutBinaryCountsAsOne", { { Vst3, "" } }, everyFormat, {}, 5, 1 },
        ScanCase {
            "BankTakesTheLatestReleaseVersion", { { Bank, "samples" } }, everyFormat, {}, 0x00020304, 0x00020304 },
        ScanCase { "BankWithoutReleaseCountsAsOne", { { Bank, "samples" } }, everyFormat, {}, 0, 1 },
        ScanCase { "AaxVersionComesFromTheBinaryInTheBundle", { { AaxBundle, "" }, { AaxBinary, versioned(4, 5, 6) } },
            everyFormat, {}, 5, 0x00040506 },
        ScanCase { "AaxBundleWithoutBinaryCountsAsOne", { { AaxBundle, "" } }, everyFormat, {}, 5, 1 },
        ScanCase {
            "AaxRowDisabled", { { AaxBundle, "" }, { AaxBinary, versioned(4, 5, 6) } }, everyFormat, { 4 }, 5, 0 }),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

struct FreeCase {
    const char* text;
    bool free;
};

class FreeFlagTest : public testing::TestWithParam<FreeCase> { };

// Only the exact text "true" counts; "True", "1" and an absent key all leave the plugin not free.
TEST_P(FreeFlagTest, OnlyExactlyTrueIsFree)
{
    const Plugin plugin(entry(GetParam().text), makePtr<Configuration>(layoutIn(makeScratchFolder("free"))));
    EXPECT_EQ(plugin.free, GetParam().free);
}

INSTANTIATE_TEST_SUITE_P(Texts, FreeFlagTest,
    testing::Values(
        FreeCase { "true", true }, FreeCase { "True", false }, FreeCase { "1", false }, FreeCase { "", false }));

TEST(PluginEntryTest, MissingRequiredKeyThrowsThePathError)
{
    // Each required key is removed in turn; the streamed key names the failing case.
    for (const char* key : { "id", "displayName", "fileName" }) {
        pt::ptree tree = entry();
        tree.erase(key);
        EXPECT_THROW(Plugin(tree, makePtr<Configuration>(layoutIn(makeScratchFolder("entry")))), pt::ptree_bad_path)
            << key;
    }
}

struct NameCase {
    std::wstring name;
    bool plain;
};

class PlainNameTest : public testing::TestWithParam<NameCase> { };

TEST_P(PlainNameTest, OnlyOnePlainPathElementIsAccepted)
{
    EXPECT_EQ(isPlainPathElement(GetParam().name), GetParam().plain);
}

// "..zip" passes because only the exact names "." and ".." are refused; the three-character
// wstring keeps an embedded NUL, which is also refused.
INSTANTIATE_TEST_SUITE_P(Names, PlainNameTest,
    testing::Values(NameCase { L"Comp 2.zip", true }, NameCase { L"..zip", true }, NameCase { L"", false },
        NameCase { L".", false }, NameCase { L"..", false }, NameCase { L"a/b", false }, NameCase { L"a\\b", false },
        NameCase { std::wstring(L"a\0b", 3), false }, NameCase { L"/abs", false }));

// Space becomes %20, the characters ?#%&+ are escaped, non-ASCII text is escaped as its UTF-8
// bytes (ä as %C3%A4), and ~_-. stay as they are.
TEST(PackageServerPathTest, PackageNameIsOneEncodedSegment)
{
    EXPECT_EQ(packageServerPath(L"Comp 1.2.zip"), L"files/releases/Comp%201.2.zip");
    EXPECT_EQ(packageServerPath(L"a?b#c%d&e+f.zip"), L"files/releases/a%3Fb%23c%25d%26e%2Bf.zip");
    EXPECT_EQ(packageServerPath(L"K\u00e4se~_-.zip"), L"files/releases/K%C3%A4se~_-.zip");
}

} // namespace
