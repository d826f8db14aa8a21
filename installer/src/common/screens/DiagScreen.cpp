/*
 * Builds the support screen: a title, a contact line and a copy button, then a plain-text report
 * gathered once. The report covers the system name, the data folder, the configured format
 * folders, installed plugin versions and a listing of each folder. buildReport fills reportText,
 * masks credentials in it and shows it line by line as labels under the header. It also keeps
 * clipboardText as the same report followed by the masked log. copyToClipboard only hands over
 * that stored text, so nothing is gathered again on a click.
 */
#include "common/screens/DiagScreen.h"

#include "common/app/FatalErrorGuard.h"
#include "common/engine/Configuration.h"
#include "common/engine/PluginFileVersion.h"
#include "common/engine/PluginRepository.h"
#include "common/platform/SystemInfo.h"
#include "common/screens/EdgeScrollbar.h"
#include "common/screens/FixScreen.h"
#include "common/screens/InstallerStyles.h"
#include "common/system/FileOperations.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/TextHelpers.h"
#include "common/system/UrlMasking.h"
#include "common/system/Utf8.h"
#include "common/ui/FormatVersion.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/Scroller.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextClipboard.h"

#include <boost/filesystem/operations.hpp>

#include <set>

namespace fs = boost::filesystem;

namespace vld {

namespace {

std::wstring versionText(const fs::path& path)
{
    return formatVersion(pluginFileVersion(path));
}

} // namespace

// content is created in the initializer list rather than the body, so buildReport, called last,
// appends its lines after the header widgets.
DiagScreen::DiagScreen(ptr<PluginRepository> repository, ptr<Configuration> configuration)
    : repository(std::move(repository))
    , configuration(std::move(configuration))
    , content(makePtr<VListContainer>())
{
    setBackgroundColor(0xff222222);
    const ptr<VListContainer> page = addChild(makePtr<VListContainer>());
    page->setMargin(0);
    const ptr<Scroller> scroller = page->addChild(makePtr<Scroller>(Orientation::vertical));
    scroller->setMargin(0);
    scroller->getContent()->setHorizontalAlignment(Alignment::fill);
    content->setHorizontalAlignment(Alignment::fill);
    scroller->getContent()->addChild(content);
    addEdgeScrollbar(scroller);

    const ptr<Label> title = content->addChild(makePtr<Label>());
    title->setStyles(titleTextStyle());
    title->setText(L"Need help?");
    title->setPadding(70, 65, 20, 65);

    const ptr<Label> contact = content->addChild(makePtr<Label>());
    contact->setHorizontalAlignment(Alignment::fill);
    contact->setPadding(20, 65, 10, 65);
    contact->setTextAlignment(Alignment::start);
    contact->setWrapMode(WrapMode::wrap);
    contact->setText(std::wstring(L"Please contact ") + supportAddress
        + L".\nTo help diagnose your problem, we've gathered some information below that you can paste in your "
          L"email.");

    const ptr<TextButton> copy = content->addChild(makePtr<TextButton>());
    copy->setStyles(primaryButtonStyle());
    copy->setMargin(20, 65, 20, 65);
    copy->setHorizontalAlignment(Alignment::start);
    copy->setVerticalAlignment(Alignment::start);
    copy->setPaddingLeft(20);
    copy->setPaddingRight(20);
    copy->setFixedHeight(36);
    copy->setText(L"Copy info to clipboard");
    copy->clicked.then(this, &DiagScreen::copyToClipboard);

    buildReport();
}

DiagScreen::~DiagScreen() = default;

void DiagScreen::buildReport()
{
    std::wstring& report = reportText;
    report += L"System Info:\n  " + windowsProductName() + L"\n\n";

    report += L"Configuration info:\n  Vostrelind - '" + PathLayout::get().dataFolder + L"'\n";
    if (FixScreen::oldDataFolderExists())
        report += L"  Old Vostrelind folder present.\n";
    // A set lists each folder once and in path order, even when several rows share a folder; the
    // folders of disabled rows are included too.
    std::set<fs::path> folders;
    for (const FormatSetting& row : configuration->formatSettings) {
        report += L"  " + row.displayName + L" - '" + (row.enabled ? row.folder : std::wstring(L"Disabled")) + L"'\n";
        folders.insert(row.folder);
    }

    report += L"\n\nPlugin info:";
    for (const ptr<Plugin>& plugin : repository->getPlugins()) {
        report += L"\n  " + plugin->displayName + L" - ";
        for (const FormatSetting& row : configuration->formatSettings) {
            // E.g. folder C:/Plugins/VST3, fileName Foo and extension vst3 give
            // C:/Plugins/VST3/Foo.vst3. A format is listed for the plugin only when hasFileStatus
            // holds for that file.
            const fs::path file = fs::path(row.folder) / (plugin->fileName + L"." + row.extension);
            if (hasFileStatus(file))
                report += L" " + row.displayName + L"[" + versionText(file) + L"]";
        }
    }

    report += L"\n\nPlugin scan:";
    for (const fs::path& folder : folders) {
        report += L"\n  " + pathText(folder);
        boost::system::error_code error;
        // The error_code overloads report a failure instead of throwing, so one unreadable folder
        // ends only its own listing.
        fs::directory_iterator entry(folder, error);
        // Stops at the first error; entries read before it stay in the report.
        for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
            // Names on disk need not be UTF-8: matched and shown as text, read through the path.
            const std::wstring name = pathText(entry->path().filename());
            for (const ptr<Plugin>& plugin : repository->getPlugins()) {
                // Any entry whose name begins with a plugin's fileName is listed, with its path
                // relative to the folder and its version.
                if (startsWith(name, plugin->fileName))
                    report += L"\n    " + pathText(relativePath(entry->path(), folder, false)) + L" ["
                        + versionText(entry->path()) + L"]";
            }
        }
        // The error text lands on the folder's own line, after any entries already read.
        if (error)
            report += L"Error: " + fromUtf8(error.message());
        report += L"\n";
    }
    report += L"\n\n";

    // The log is shared with other processes and older versions that wrote
    // addresses unmasked; what the user sends to support never holds their credentials.
    reportText = maskUrlCredentials(reportText);
    // Masking runs before the labels are built, so the screen and the clipboard carry the same
    // masked report.
    clipboardText = reportText + L"Log:\n" + maskUrlCredentials(readLogFile()) + L"\n\n";

    // Spacers of 10 above and 70 below frame the report lines.
    const ptr<UIComponent> top = content->addChild(makePtr<UIComponent>());
    top->setFixedHeight(10);
    // Each report line gets its own wrapping label with markup off, since paths and names may
    // contain brackets.
    for (const std::wstring& line : split(reportText, L'\n', false, false)) {
        const ptr<Label> label = content->addChild(makePtr<Label>());
        label->setPadding(0, 65, 0, 65);
        label->setHorizontalAlignment(Alignment::fill);
        label->setTextAlignment(Alignment::start);
        label->setWrapMode(WrapMode::wrap);
        label->setMarkupEnabled(false);
        label->setCachedRendering(false);
        label->setText(line);
    }
    const ptr<UIComponent> bottom = content->addChild(makePtr<UIComponent>());
    bottom->setFixedHeight(70);
}

void DiagScreen::copyToClipboard()
{
    // Copies the text built once in buildReport; later additions to the log are not picked up.
    textClipboard().setText(clipboardText);
}

} // namespace vld
