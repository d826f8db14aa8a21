// The support screen's report, gathered from files laid out in the process's
// temporary root, and what its button copies.

#include "common/screens/DiagScreen.h"

#include "common/engine/Configuration.h"
#include "common/engine/PluginRepository.h"

#include "installer/support/PackageFixtures.h"
#include "sdk/common/system/VersionFixtures.h"
#include "support/TemporaryRoot.h"

#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"
#include "common/system/UrlMasking.h"
#include "common/system/VersionInfo.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/TextClipboard.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// A one-release catalogue with two plugins: Comp in two formats, and Verb in one, which the report
// lists with no versions after its name.
const std::string catalogue = R"({"releases": [
  {"version": 65536, "date": 0, "notes": "",
   "plugins": [
     {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp.zip", "formats": ["vst3", "aax"]},
     {"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb.zip", "formats": ["vst3"]}]}]})";

class DiagScreenTest : public testing::Test {
protected:
    // Each test starts with an empty common files folder and the catalogue written to its own
    // scratch folder; the destructor empties the common folder again so no files reach the next
    // test.
    DiagScreenTest()
    {
        fs::remove_all(PathLayout::get().commonFilesFolder);
        writeFile(catalogueFolder / "index.json", catalogue);
    }
    ~DiagScreenTest() override { fs::remove_all(PathLayout::get().commonFilesFolder); }

    FormatSetting& row(std::int32_t id)
    {
        // The id must be present in formatSettings; a reference comes back, so edits change the
        // configuration the screen will read.
        return *std::find_if(configuration->formatSettings.begin(), configuration->formatSettings.end(),
            [id](const FormatSetting& setting) { return setting.id == id; });
    }

    ptr<DiagScreen> open()
    {
        // The repository reads the prepared catalogue and runs its tasks at once, so reload() has
        // finished before the screen is built; the screen shares the configuration the test
        // edited.
        const auto repository = makePtr<PluginRepository>(makePtr<PreparedDataLoader>(catalogueFolder), configuration,
            makePtr<Session>(), makePtr<ImmediateTaskExecutor>(), makePtr<ErrorHandler>());
        EXPECT_TRUE(repository->reload());
        return makePtr<DiagScreen>(repository, configuration);
    }

    static bool contains(const std::wstring& text, const std::wstring& part)
    {
        return text.find(part) != std::wstring::npos;
    }

    const fs::path catalogueFolder = makeScratchFolder("diag-catalogue");
    ptr<Configuration> configuration = makePtr<Configuration>();
};

TEST_F(DiagScreenTest, ReportsRowsProductsAndTheScanOfEachFolderOnce)
{
    // The folders come from the default configuration: id 1 is the row reported as VST3, id 4 the
    // AAX one.
    const fs::path vst3 = row(1).folder;
    const fs::path aax = row(4).folder;
    // Both formats are bundle folders; their versions are those of the binaries inside.
    writeFile(
        vst3 / "Comp.vst3" / "Contents" / "x86_64-linux" / "Comp.so", makeStampedElfFile("Comp", packVersion(1, 0, 0)));
    writeFile(aax / "Comp.aaxplugin" / "Contents" / "x64" / "Comp.aaxplugin",
        makePeFile(makeVersionBlock({ 1, 2, 3, 0 }, { { u"ProductName", u"Comp" } })));
    // A disabled row naming a folder that another row names too.
    row(0).folder = vst3.wstring();
    row(0).enabled = false;

    const std::wstring report = open()->getReportText();
    EXPECT_EQ(report.rfind(L"System Info:\n  ", 0), 0u);
    EXPECT_TRUE(contains(report, L"  VST2 - 'Disabled'\n"));
    EXPECT_TRUE(contains(report, L"  VST3 - '" + vst3.wstring() + L"'\n"));
    // Versions come from the binaries inside the bundles: the stamped ELF gives 1.0.0 and the PE
    // version block 1.2.3, with its fourth part dropped.
    EXPECT_TRUE(contains(report, L"\n  Comp -  VST3[1.0.0] AAX[1.2.3]"));
    EXPECT_TRUE(contains(report, L"\n  Verb - \n"));
    EXPECT_TRUE(contains(report, L"\n  " + vst3.wstring() + L"\n    Comp.vst3 [1.0.0]\n"));
    EXPECT_TRUE(contains(report, L"\n  " + aax.wstring() + L"\n    Comp.aaxplugin [1.2.3]\n"));
    // Counts each heading line for the VST3 folder; the next search starts at at + 1 so the same
    // match is not found again, and exactly one heading is expected despite two rows naming that
    // folder.
    std::size_t scans = 0;
    for (std::size_t at = report.find(L"\n  " + vst3.wstring() + L"\n"); at != std::wstring::npos;
         at = report.find(L"\n  " + vst3.wstring() + L"\n", at + 1))
        ++scans;
    EXPECT_EQ(scans, 1u);
    EXPECT_EQ(report.substr(report.size() - 3), L"\n\n\n");
}

TEST_F(DiagScreenTest, NamesOnDiskThatAreNotUtf8AreReportedWithReplacementCharacters)
{
    const fs::path vst3 = row(1).folder;
    // Two names with bytes that are not UTF-8: a plain file and a bundle. Only the bundle has a
    // version, which is read by opening it through its raw bytes, while its name shows U+FFFD for
    // the bad byte.
    writeFile(vst3 / "\xff\xfe.vst3", "someone else's");
    writeFile(vst3 / "Comp\xff.aaxplugin" / "Contents" / "x64" / "Comp\xff.aaxplugin",
        makePeFile(makeVersionBlock({ 1, 2, 3, 0 }, { { u"ProductName", u"Comp" } })));
    const std::wstring report = open()->getReportText();
    EXPECT_TRUE(contains(report, L"\n  " + vst3.wstring() + L"\n    Comp\uFFFD.aaxplugin [1.2.3]\n"))
        << "its version read through the name's own bytes";
}

TEST_F(DiagScreenTest, AFolderThatCannotBeListedShowsTheError)
{
    // An empty folder for row 0 makes its scan fail; the report must then carry an Error line
    // under the Plugin scan heading, and the whole report is printed if it does not.
    row(0).folder.clear();
    const std::wstring report = open()->getReportText();
    EXPECT_TRUE(contains(report, L"Plugin scan:\n  Error: ")) << toUtf8(report);
}

TEST_F(DiagScreenTest, TheButtonCopiesTheReportAndTheLogWhichTheScreenDoesNotShow)
{
    // Logged before the screen is built, so the clipboard text, which is the report followed by
    // the masked log, holds this line, while no label on the screen does.
    logInfo(L"A line only the log holds.");
    const ptr<DiagScreen> screen = open();
    EXPECT_EQ(
        screen->getClipboardText(), screen->getReportText() + L"Log:\n" + maskUrlCredentials(readLogFile()) + L"\n\n");
    EXPECT_TRUE(contains(screen->getClipboardText(), L"A line only the log holds."));
    for (const ptr<UIComponent>& child : screen->getContent()->getChildren()) {
        if (const auto* label = dynamic_cast<Label*>(child.get())) {
            EXPECT_FALSE(contains(label->getText(), L"A line only the log holds."));
        }
    }

    std::wstring copied;
    // A clipboard whose read returns an empty string and whose write records the text and reports
    // success; it is reset with an empty setter right after the copy.
    setTextClipboard({ [] { return std::wstring(); },
        [&](const std::wstring& text) {
            copied = text;
            return true;
        } });
    screen->copyToClipboard();
    setTextClipboard({});
    EXPECT_EQ(copied, screen->getClipboardText());
}

TEST_F(DiagScreenTest, NeitherReportNorLogHoldsCredentialsOfRequestAddresses)
{
    // Lines as another program or an older version may have left them in the shared log.
    {
        // Appends raw request lines to the log file without going through the logger, so only the
        // masking done when the clipboard text is built keeps their query values out.
        std::ofstream log(logFilePath().string(), std::ios::app);
        log << "HTTP request: https://a.test/data/claimInstall?session_id=sid-123&install_id=iid-456\n"
            << "HTTP request: https://a.test/data/registerEmail?session_id=sid-123&email=me%40x.test\n";
    }
    // A folder whose own name looks like a query string, to show the masking also covers folder
    // paths in the report.
    row(1).folder = (PathLayout::get().commonFilesFolder + L"/odd?email=you@x.test");
    const ptr<DiagScreen> screen = open();
    const std::wstring copied = screen->getClipboardText();
    for (const wchar_t* secret : { L"sid-123", L"iid-456", L"me%40x.test", L"you@x.test" })
        EXPECT_FALSE(contains(copied, secret)) << toUtf8(secret);
    // Masked values become *** while the parameter names stay readable.
    EXPECT_TRUE(contains(copied, L"claimInstall?session_id=***&install_id=***"));
    EXPECT_TRUE(contains(screen->getReportText(), L"odd?email=***"));
}

} // namespace
