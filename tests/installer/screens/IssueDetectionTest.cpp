// The scan for trouble on the machine, run against files laid out in the
// process's temporary root: which files of the former bundle, which foreign
// copies and which incomplete products it finds, and how the kept results
// behave across calls.

#include "common/screens/FixScreen.h"

#include "common/data/DataFolderPreparation.h"
#include "common/engine/PluginRepository.h"

#include "installer/support/PackageFixtures.h"
#include "sdk/common/system/VersionFixtures.h"
#include "support/LogCapture.h"
#include "support/TemporaryRoot.h"

#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/Session.h"
#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Release 1.0.0 holds the engine and two products sharing a dependency; the
// older release 0.1.0 holds a product that 1.0.0 dropped.
const std::string catalogue = R"({"releases": [
  {"version": 65536, "date": 0, "notes": "", "dependencies": {"runtime": "runtime-1.zip"},
   "plugins": [
     {"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core.zip",
      "formats": ["tessaline"]},
     {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp.zip",
      "packagePresets": "comp-presets.zip", "dependencies": ["runtime"], "formats": ["vst2", "vst3"]},
     {"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb.zip",
      "dependencies": ["runtime"], "formats": ["vst3"]}]},
  {"version": 256, "date": 0, "notes": "",
   "plugins": [{"id": "legacy", "displayName": "Legacy", "fileName": "Legacy", "packageWindows": "legacy.zip",
                "formats": ["vst3"]}]}]})";

// Folders of the machine, relative to the root.
const std::string commonFiles = "usr/local/lib";
// `vst3Root` is the shared VST3 folder. `vst3Row` is the folder inside it that the cases treat as
// the VST3 row's default, so products found there count as installed rather than as copies.
const std::string vst3Root = commonFiles + "/vst3";
const std::string vst3Row = vst3Root + "/Vostrelind";
// This is the AAX root. The AAX row has id 4 and is searched only when a case enables it.
const std::string aaxRoot = commonFiles + "/Avid/Audio/Plug-Ins";
// This is where the engine, banks, dependencies and presets of the cases are laid out.
const std::string dataFolder = "var/lib/Vostrelind";

// A program file whose version resource names a product and its version.
std::string stamped(const char16_t* productName, std::uint16_t major, std::uint16_t minor, std::uint16_t patch)
{
    // This builds a program file whose version resource carries the product name and the version,
    // with 0 in the fourth field.
    return makePeFile(makeVersionBlock({ major, minor, patch, 0 }, { { u"ProductName", productName } }));
}

// This has no version resource. Because it is not empty, `lay` writes it as a file and not as a
// folder.
const std::string unstamped = "no version resource";

// Inside a VST3 bundle named after the former bundle.
const std::string vst3BundleBinary = "/Plenarch.vst3/Contents/x86_64-linux/Plenarch.so";

// Empty content makes a folder.
struct Entry {
    std::string path;
    std::string content;
};

class IssueDetectionTest : public testing::Test {
protected:
    // The machine is cleared before each test and again afterwards, so no test sees another's
    // files. The catalogue is written to a scratch folder that the loader reads.
    IssueDetectionTest()
    {
        clearMachine();
        writeFile(catalogueFolder / "index.json", catalogue);
    }

    ~IssueDetectionTest() override { clearMachine(); }

    // This joins a relative path to the process's temporary root, giving the absolute form that
    // the scan reports.
    static fs::path at(const std::string& relative) { return processRoot().path() / relative; }
    static std::wstring wideAt(const std::string& relative) { return at(relative).wstring(); }

    // Entries are laid out in list order.
    static void lay(const std::vector<Entry>& entries)
    {
        for (const Entry& entry : entries) {
            if (entry.content.empty())
                fs::create_directories(at(entry.path));
            else
                writeFile(at(entry.path), entry.content);
        }
    }

    // The catalogue sees what is installed when it loads, so lay files first.
    bool scan(bool stopAtFirstInconsistent, bool force)
    {
        // A new repository is built for each scan, so the catalogue reloads and sees the files
        // laid out by then. A failed reload is recorded as a test failure, but the scan still
        // runs.
        repository = makePtr<PluginRepository>(
            loader, configuration, makePtr<Session>(), makePtr<ImmediateTaskExecutor>(), makePtr<ErrorHandler>());
        if (!repository->reload())
            ADD_FAILURE() << "the catalogue did not load";
        // The scan's results are left in static members of `FixScreen`, which stay from one test
        // to the next until a scan replaces them.
        return FixScreen::detectIssues(
            repository, commandClient, configuration, loader, stopAtFirstInconsistent, force);
    }

    // This keeps the given order, because the expected lists are compared in the order the scan
    // found the files.
    static std::vector<fs::path> paths(const std::vector<std::string>& relatives)
    {
        std::vector<fs::path> found;
        for (const std::string& relative : relatives)
            found.push_back(at(relative));
        return found;
    }

    // The ids are sorted, so the comparison does not depend on the order in which products were
    // checked.
    static std::vector<std::wstring> inconsistentIds()
    {
        std::vector<std::wstring> ids;
        for (const ptr<Plugin>& plugin : FixScreen::inconsistentPlugins)
            ids.push_back(plugin->id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // This finds the format row with the given id and dereferences it without a check, so the id
    // must exist. The tests use 0, 1 and 4.
    FormatSetting& row(std::int32_t id)
    {
        return *std::find_if(configuration->formatSettings.begin(), configuration->formatSettings.end(),
            [id](const FormatSetting& setting) { return setting.id == id; });
    }

    // This is declared before `loader`, because the loader is built from this folder and members
    // are built in declaration order.
    const fs::path catalogueFolder = makeScratchFolder("catalogue");
    ptr<PreparedDataLoader> loader = makePtr<PreparedDataLoader>(catalogueFolder);
    ptr<Configuration> configuration = makePtr<Configuration>();
    ptr<CommandClient> commandClient = makeDeclinedCommandClient();
    ptr<PluginRepository> repository;
};

// `oldBundleFiles` and `duplicateFiles` are listed in the order the scan must report them,
// relative to the root.
struct FolderCase {
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::string> oldBundleFiles;
    std::vector<std::string> duplicateFiles;
    // Relative to the root; empty keeps the default folder.
    std::string vst3Folder;
    bool vst3Enabled = true;
    bool aaxEnabled = false;
    // Relative to the root; empty leaves the row disabled.
    std::string vst2Folder;
};

// This lets gtest name each case in failure messages.
void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class FolderScanTest : public IssueDetectionTest, public testing::WithParamInterface<FolderCase> { };

// Row 1 is the VST3 row and row 4 the AAX row. The folder with id 0 is set through
// `setFormatPath`. Settings are changed before the files are laid out and before the forced scan.
TEST_P(FolderScanTest, FindsOldBundleFilesAndForeignCopies)
{
    const FolderCase& c = GetParam();
    if (!c.vst3Folder.empty())
        row(1).folder = wideAt(c.vst3Folder);
    row(1).enabled = c.vst3Enabled;
    row(4).enabled = c.aaxEnabled;
    if (!c.vst2Folder.empty())
        configuration->setFormatPath(0, wideAt(c.vst2Folder));
    lay(c.entries);

    // With these arguments, the scan returns true exactly when it found files of the former
    // bundle. A case that finds only foreign copies still returns false.
    EXPECT_EQ(scan(true, true), !c.oldBundleFiles.empty());
    EXPECT_EQ(FixScreen::oldBundleFiles, paths(c.oldBundleFiles));
    EXPECT_EQ(FixScreen::duplicateFiles, paths(c.duplicateFiles));
}

// These cases set out the rules. A stamp names the current product only when the case matches.
// Version 2.0.12 is old and 2.0.13 is not. A major version of 0x8000 is not taken for an old one.
// A nameless stamp counts only on a bundle's binary. Subfolders are searched one level down and
// never inside bundles, and a disabled row is not searched. A copy is foreign unless its folder,
// trailing separator or dot segments aside, is configured, even when the row is disabled.
INSTANTIATE_TEST_SUITE_P(Machines, FolderScanTest,
    testing::Values(FolderCase { .name = "Clean" },
        // Former bundle: the current product shares its name; old releases are known by their version.
        FolderCase { .name = "CurrentProductIsNotOld",
            .entries = { { vst3Root + "/Plenarch.vst3", stamped(u"Plenarch", 1, 0, 0) } } },
        FolderCase { .name = "FileWithoutStampIsOld",
            .entries = { { vst3Root + "/Plenarch.vst3", unstamped } },
            .oldBundleFiles = { vst3Root + "/Plenarch.vst3" } },
        FolderCase { .name = "ProductNameComparedWithCase",
            .entries = { { vst3Root + "/Plenarch.vst3", stamped(u"plenarch", 2, 0, 0) } },
            .oldBundleFiles = { vst3Root + "/Plenarch.vst3" } },
        FolderCase { .name = "Version2_0_12IsOld",
            .entries = { { vst3Root + "/Plenarch.vst3", stamped(u"Plenarch Bundle", 2, 0, 12) } },
            .oldBundleFiles = { vst3Root + "/Plenarch.vst3" } },
        FolderCase { .name = "Version2_0_13IsNot",
            .entries = { { vst3Root + "/Plenarch.vst3", stamped(u"Plenarch Bundle", 2, 0, 13) } } },
        FolderCase { .name = "VersionsComparedUnsigned",
            .entries = { { vst3Root + "/Plenarch.vst3", stamped(u"Plenarch Bundle", 0x8000, 0, 0) } } },
        FolderCase { .name = "AaxBundleOfTheCurrentProduct",
            .entries
            = { { aaxRoot + "/Plenarch.aaxplugin/Contents/x64/Plenarch.aaxplugin", stamped(u"Plenarch", 3, 0, 0) } } },
        FolderCase { .name = "OldAaxBundle",
            .entries = { { aaxRoot + "/Plenarch.aaxplugin/Contents/x64/Plenarch.aaxplugin",
                stamped(u"Plenarch Bundle", 2, 0, 0) } },
            .oldBundleFiles = { aaxRoot + "/Plenarch.aaxplugin" } },
        // A VST3 bundle is a folder too; its stamp is on the binary where Linux hosts look for it.
        FolderCase { .name = "Vst3BundleOfTheCurrentProduct",
            .entries = { { vst3Root + vst3BundleBinary, makeStampedElfFile("Plenarch", packVersion(3, 1, 0)) } } },
        FolderCase { .name = "OldVst3Bundle",
            .entries = { { vst3Root + vst3BundleBinary, makeStampedElfFile("", packVersion(2, 0, 12)) } },
            .oldBundleFiles = { vst3Root + "/Plenarch.vst3" } },
        FolderCase { .name = "Vst3BundleAfter2_0_12",
            .entries
            = { { vst3Root + vst3BundleBinary, makeStampedElfFile("Plenarch Bundle", packVersion(2, 0, 13)) } } },
        // Only a bundle's binary speaks for a nameless stamp; a plain file's own version does not.
        FolderCase { .name = "NamelessFileAfter2_0_12IsOld",
            .entries = { { vst3Row + "/Plenarch.dll", makeStampedElfFile("", packVersion(2, 0, 13)) } },
            .oldBundleFiles = { vst3Row + "/Plenarch.dll" } },
        FolderCase { .name = "EveryExtensionInFolderOrder",
            .entries
            = { { dataFolder + "/banks/Plenarch.bank", unstamped }, { dataFolder + "/Plenarch.core_64", unstamped },
                { vst3Row + "/Plenarch.vst3", unstamped }, { vst3Row + "/Plenarch.dll", unstamped } },
            .oldBundleFiles = { vst3Row + "/Plenarch.dll", vst3Row + "/Plenarch.vst3", dataFolder + "/Plenarch.core_64",
                dataFolder + "/banks/Plenarch.bank" } },
        FolderCase { .name = "OnlyPlainSubfoldersOfEnabledRowsAreSearched",
            .entries
            = { { vst3Row + "/Old/Plenarch.vst3", unstamped }, { vst3Row + "/Old/Older/Plenarch.vst3", unstamped },
                { vst3Row + "/Bundle.vst3/Contents", "" }, { vst3Row + "/Bundle.vst3/Plenarch.vst3", unstamped },
                { aaxRoot + "/Vostrelind/Old/Plenarch.aaxplugin", unstamped } },
            .oldBundleFiles = { vst3Row + "/Old/Plenarch.vst3" } },
        FolderCase { .name = "FoldersInElementOrder",
            .entries = { { vst3Row + "-2/Plenarch.dll", unstamped }, { vst3Row + "/Old/Plenarch.vst3", unstamped } },
            .oldBundleFiles = { vst3Row + "/Old/Plenarch.vst3", vst3Row + "-2/Plenarch.dll" },
            .vst2Folder = vst3Row + "-2" },
        FolderCase { .name = "DisabledRowIsNotSearched",
            .entries = { { vst3Row + "/Plenarch.vst3", unstamped } },
            .vst3Enabled = false },
        // Copies of products outside the configured folders.
        FolderCase { .name = "CopyInTheVst3Root",
            .entries = { { vst3Root + "/Comp.vst3", "" }, { vst3Row + "/Comp.vst3", "" } },
            .duplicateFiles = { vst3Root + "/Comp.vst3" } },
        FolderCase {
            .name = "Vst3RowNamingTheRoot", .entries = { { vst3Root + "/Comp.vst3", "" } }, .vst3Folder = vst3Root },
        FolderCase { .name = "Vst3RowNamingTheRootWithTrailingSeparator",
            .entries = { { vst3Root + "/Comp.vst3", "" } },
            .vst3Folder = vst3Root + "/" },
        FolderCase { .name = "Vst3RowNamingTheRootThroughItsParent",
            .entries = { { vst3Root + "/Comp.vst3", "" } },
            .vst3Folder = vst3Row + "/./.." },
        FolderCase { .name = "DisabledVst3RowNamingTheRoot",
            .entries = { { vst3Root + "/Comp.vst3", "" } },
            .duplicateFiles = { vst3Root + "/Comp.vst3" },
            .vst3Folder = vst3Root,
            .vst3Enabled = false },
        FolderCase { .name = "FolderNamesDifferingInCase",
            .entries = { { vst3Root + "/Comp.vst3", "" }, { commonFiles + "/VST3/Comp.vst3", "" } },
            .duplicateFiles = { vst3Root + "/Comp.vst3" },
            .vst3Folder = commonFiles + "/VST3" },
        FolderCase { .name = "AaxRootAndMakerFolderAreOurs",
            .entries = { { aaxRoot + "/Comp.aaxplugin", "" }, { aaxRoot + "/Vostrelind/Comp.aaxplugin", "" },
                { aaxRoot + "/Vostrelind/Extra/Comp.aaxplugin", "" } },
            .duplicateFiles = { aaxRoot + "/Vostrelind/Extra/Comp.aaxplugin" },
            .aaxEnabled = true },
        FolderCase { .name = "EveryProductAndExtensionInCatalogueOrder",
            .entries
            = { { vst3Root + "/Verb.vst3", "" }, { vst3Root + "/Comp.vst3", "" }, { vst3Root + "/Comp.dll", unstamped },
                { vst3Root + "/Tess.core_64", unstamped }, { vst3Root + "/Other.vst3", "" } },
            .duplicateFiles = { vst3Root + "/Tess.core_64", vst3Root + "/Comp.dll", vst3Root + "/Comp.vst3",
                vst3Root + "/Verb.vst3" } },
        FolderCase { .name = "CopiesInPlainSubfoldersOfConfiguredFolders",
            .entries = { { vst3Row + "/Comp.vst3", "" }, { vst3Row + "/Extra/Comp.vst3", "" },
                { vst3Row + "/Extra/Deeper/Comp.vst3", "" }, { vst3Row + "/Bundle.vst3/Contents", "" },
                { vst3Row + "/Bundle.vst3/Comp.vst3", "" } },
            .duplicateFiles = { vst3Row + "/Extra/Comp.vst3" } }),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST_F(IssueDetectionTest, LinkedSubfolderIsSearched)
{
    lay({ { "elsewhere/Comp.vst3", "" }, { vst3Row, "" } });
    // The link inside the VST3 folder points to a folder outside every configured folder.
    fs::create_directory_symlink(at("elsewhere"), at(vst3Row + "/Linked"));
    scan(true, true);
    // The copy is reported under the link's path, not under the place the link points to.
    EXPECT_EQ(FixScreen::duplicateFiles, paths({ vst3Row + "/Linked/Comp.vst3" }));
}

// `inconsistent` holds ids in sorted order. `texts` holds the missing-file texts in the scan's
// order.
struct ProductCase {
    const char* name;
    std::vector<Entry> entries;
    bool stopAtFirstInconsistent;
    std::vector<std::wstring> inconsistent;
    std::vector<std::wstring> texts;
};

void PrintTo(const ProductCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProductScanTest : public IssueDetectionTest, public testing::WithParamInterface<ProductCase> { };

TEST_P(ProductScanTest, FindsInstalledProductsMissingFiles)
{
    const ProductCase& c = GetParam();
    lay(c.entries);
    // None of these cases involves old bundle files, so every scan returns false.
    EXPECT_FALSE(scan(c.stopAtFirstInconsistent, true));
    EXPECT_EQ(inconsistentIds(), c.inconsistent);
    // The texts container is copied into a vector so that it can be compared element by element
    // with the expected list.
    EXPECT_EQ(
        std::vector<std::wstring>(FixScreen::missingFileTexts.begin(), FixScreen::missingFileTexts.end()), c.texts);
}

const Entry engine { dataFolder + "/Tess.core_64", stamped(u"Tessaline", 1, 0, 0) };
const Entry runtimeFolder { dataFolder + "/dependencies/runtime/lib.so", "runtime" };
// The marker's content is the package name that the catalogue gives for the runtime dependency.
const Entry runtimeMarker { dataFolder + "/dependencies/runtime.installed", "runtime-1.zip" };
const Entry compPresets { dataFolder + "/presets/comp/Factory Presets", "" };
const Entry comp { vst3Row + "/Comp.vst3", "" };
const Entry verb { vst3Row + "/Verb.vst3", "" };
// A product's version is that of the binary in its bundle.
const std::string compBundleBinary = "/Comp.vst3/Contents/x86_64-linux/Comp.so";
// Comp and Verb both depend on the runtime, but this text appears once in the expected lists.
const std::wstring runtimeMissing = L"Some additional files (runtime) are missing.";

// In "EngineMissingUnderInstalledProducts", Comp is found through its stamped bundle binary, so
// the missing engine is reported as "core". In "ProductWhoseTasksCannotBeMadeIsNotCounted", Legacy
// exists only in the older release and is not counted. In "InstalledVersionOutsideEveryRelease", a
// Comp stamped 3.0.0 matches no release and is not counted either.
INSTANTIATE_TEST_SUITE_P(Installations, ProductScanTest,
    testing::Values(ProductCase { "NothingInstalled", {}, false, {}, {} },
        ProductCase {
            "EverythingInPlace", { engine, runtimeFolder, runtimeMarker, compPresets, comp, verb }, false, {}, {} },
        ProductCase { "UninstalledProductsAreNotLookedAt", { engine, runtimeFolder, runtimeMarker }, false, {}, {} },
        ProductCase { "EveryProductAndDistinctText", { engine, comp, verb }, false, { L"comp", L"verb" },
            { L"Comp presets are missing.", runtimeMissing } },
        ProductCase { "StopAfterTheFirstProductWithAllItsTexts", { engine, comp, verb }, true, { L"comp" },
            { L"Comp presets are missing.", runtimeMissing } },
        ProductCase { "EngineMissingUnderInstalledProducts",
            { { vst3Row + compBundleBinary, stamped(u"Comp", 1, 0, 0) }, runtimeFolder, runtimeMarker, compPresets },
            true, { L"core" }, { L"Tessaline is missing Tessaline files." } },
        ProductCase { "ProductWhoseTasksCannotBeMadeIsNotCounted",
            { engine, runtimeFolder, runtimeMarker, { vst3Row + "/Legacy.vst3", "" } }, false, {}, {} },
        ProductCase { "InstalledVersionOutsideEveryRelease",
            { { vst3Row + compBundleBinary, stamped(u"Comp", 3, 0, 0) } }, false, {}, {} }),
    [](const testing::TestParamInfo<ProductCase>& info) { return std::string(info.param.name); });

TEST_F(IssueDetectionTest, UnforcedScanRunsOnceAndLeavesTheResultsAlone)
{
    // The flag is static and shared between tests, so it is reset here to make the first unforced
    // scan really run.
    FixScreen::issueScanDone = false;
    lay({ { vst3Root + "/Plenarch.vst3", unstamped }, { vst3Root + "/Comp.vst3", "" } });
    EXPECT_TRUE(scan(true, false));
    EXPECT_TRUE(FixScreen::issueScanDone);

    fs::remove_all(at(commonFiles));
    // After the files are deleted, an unforced scan returns false and keeps the lists from the
    // first scan.
    EXPECT_FALSE(scan(true, false));
    EXPECT_EQ(FixScreen::oldBundleFiles, paths({ vst3Root + "/Plenarch.vst3" }));
    EXPECT_EQ(FixScreen::duplicateFiles, paths({ vst3Root + "/Comp.vst3" }));

    // A forced scan runs again and empties both lists.
    EXPECT_FALSE(scan(true, true));
    EXPECT_TRUE(FixScreen::oldBundleFiles.empty());
    EXPECT_TRUE(FixScreen::duplicateFiles.empty());
}

TEST_F(IssueDetectionTest, HasIssuesFollowsTheResultsAndTheOldDataFolder)
{
    // A forced scan of the empty machine leaves nothing to report.
    scan(false, true);
    EXPECT_FALSE(FixScreen::hasIssues());

    // Each finding alone is an issue.
    for (const std::vector<Entry>& finding : std::vector<std::vector<Entry>> {
             { { vst3Root + "/Plenarch.vst3", unstamped } }, { { vst3Root + "/Comp.vst3", "" } }, { engine, verb } }) {
        lay(finding);
        scan(false, true);
        EXPECT_TRUE(FixScreen::hasIssues()) << finding[0].path;
        // Clearing the machine and scanning again shows that the flag follows each scan, not an
        // earlier finding.
        clearMachine();
        scan(false, true);
        EXPECT_FALSE(FixScreen::hasIssues());
    }

    // The old data folder is looked for at every call, whatever lies there.
    const fs::path oldFolder = oldDataFolderPath();
    fs::create_directories(oldFolder);
    EXPECT_TRUE(FixScreen::hasIssues());
    fs::remove(oldFolder);
    // A plain file at the old folder's path counts as well as a directory.
    writeFile(oldFolder, "a file");
    EXPECT_TRUE(FixScreen::hasIssues());
    fs::remove(oldFolder);
    EXPECT_FALSE(FixScreen::hasIssues());
}

TEST_F(IssueDetectionTest, NamesOnDiskThatAreNotUtf8AreFoundByTheirBytes)
{
    // Neither the file nor the folder has a valid UTF-8 name. Files inside the folder must still
    // be found and reported by the same bytes.
    lay({ { vst3Row + "/\xff\xfe.vst3", "a file named in bytes that are not UTF-8" },
        { vst3Row + "/\xff/Plenarch.vst3", unstamped }, { vst3Row + "/\xff/Comp.vst3", "" } });
    FixScreen::issueScanDone = false;
    LogCapture log;
    EXPECT_TRUE(scan(true, false));
    EXPECT_EQ(FixScreen::oldBundleFiles, paths({ vst3Row + "/\xff/Plenarch.vst3" }));
    EXPECT_EQ(FixScreen::duplicateFiles, paths({ vst3Row + "/\xff/Comp.vst3" }));
    const std::vector<std::wstring> infos = log.infos();
    // No log line about an error caught during the scan may appear, so the odd names did not cut
    // the scan short.
    EXPECT_EQ(
        std::count_if(infos.begin(), infos.end(),
            [](const std::wstring& line) { return line.find(L"caught during fix screen scan") != std::wstring::npos; }),
        0);
}

// The catalogue keeps only plain file names, so every listed copy lies in its folder.
TEST_F(IssueDetectionTest, ProductsWhoseFileNameLeadsElsewhereAreNotLookedFor)
{
    // This replaces the fixture's catalogue with one product whose file name climbs out of the
    // folder, next to an ordinary product.
    writeFile(catalogueFolder / "index.json",
        R"({"releases": [{"version": 65536, "date": 0, "notes": "", "plugins": [
             {"id": "far", "displayName": "Far", "fileName": "../Far", "packageWindows": "far.zip", "formats": ["vst3"]},
             {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp.zip", "formats": ["vst3"]}]}]})");
    // Joined to the VST3 root, "../Far" names a file beside it.
    lay({ { commonFiles + "/Far.vst3", "" }, { vst3Root + "/Comp.vst3", "" } });
    LogCapture log;
    scan(true, true);
    // Only Comp is reported. The file beside the VST3 root is not, and the refused name is logged
    // as a warning.
    EXPECT_EQ(FixScreen::duplicateFiles, paths({ vst3Root + "/Comp.vst3" }));
    const std::vector<std::wstring> warnings = log.warnings();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::wstring& line) {
        return line.find(L"'../Far' is not a plain file name") != std::wstring::npos;
    }));
}

} // namespace
