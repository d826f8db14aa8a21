// Shows what the program can do so far, inside a throw-away root folder.

#include "common/system/Error.h"
#include "common/system/ErrorReport.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/Log.h"
#include "common/system/NumberFormatter.h"
#include "common/system/PathLayout.h"
#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace vld;

namespace {

void print(const std::wstring& text)
{
    std::cout << toUtf8(text) << '\n';
}

void section(const char* title)
{
    std::cout << "\n== " << title << " ==\n";
}

} // namespace

int main()
{
    imbueUtf8Paths();
    if (!std::getenv("VOSTRELIND_ROOT")) {
        std::string root = "/tmp/vostrelind-demo-XXXXXX";
        if (!mkdtemp(root.data()))
            return 1;
        setenv("VOSTRELIND_ROOT", root.c_str(), 1);
    }

    section("Folder layout");
    const PathLayout& layout = PathLayout::get();
    print(L"data folder:    " + layout.dataFolder);
    print(L"presets folder: " + layout.presetsFolder);
    print(L"VST3 folder:    " + layout.vst3Folder().wstring());
    print(L"web base:       " + layout.webBaseUrl);

    section("Shared log");
    logInfoLine("Demo started");
    logWarningLine("Request failed: ", std::wstring(L"https://example.test/data/getSession?session_id=secret"));
    std::cout << toUtf8(readLogFile());

    section("Error chain as the error dialog shows it");
    Error error(L"Could not install Bassline.", {{L"id", L"bassline"}});
    error.setCause(Error(L"Request failed.", {{L"URL", L"https://example.test/files/releases/bassline.zip"}}));
    const ErrorReport report = buildErrorReport(error);
    print(report.message);
    print(report.details);

    section("Product names in natural order");
    std::vector<std::wstring> names{L"Synth 10", L"synth 9", L"Bass", L"Synth 2"};
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return naturalCompare(a, b) < 0; });
    print(join(names, L", "));

    section("Numbers");
    NumberFormatter bytes{NumberFormatter::SignificantDigits | NumberFormatter::Kilo, 3, L"B"};
    print(L"1234.5 bytes -> " + bytes.format(1234.5f) + L"; default 99.5 -> " + NumberFormatter{}.format(99.5f));

    std::cout << "\nShown: the folder layout, the shared log (credentials masked), the error report, "
                 "natural ordering and number formatting.\n";
    return 0;
}
