/*
 * Builds the dialog texts in one walk of the cause chain: "Message" entries join into message,
 * while locations and the other entries go into details. The version text then ends details and
 * begins fullText.
 */
#include "common/system/ErrorReport.h"

#include "common/system/Utf8.h"

namespace vld {

const std::wstring& versionText()
{
    // Converted from UTF-8 once, on the first call.
    static const std::wstring text = fromUtf8(VLD_VERSION_TEXT);
    return text;
}

ErrorReport buildErrorReport(const Error& error)
{
    ErrorReport report;
    for (const Error* level = &error; level; level = level->getCause()) {
        // Levels in details are separated by a blank line, e.g. "- src/a.cpp:10", then "  URL: …",
        // a blank line, then "- src/b.cpp:5".
        if (!report.details.empty())
            report.details += L"\n\n";
        report.details += L"- " + fromUtf8(shortSourcePath(level->getFile())) + L":" + std::to_wstring(level->getLine());
        for (const auto& [key, value] : level->getEntries()) {
            if (key == L"Message") {
                if (!report.message.empty())
                    report.message += L'\n';
                report.message += value;
            } else {
                report.details += L"\n  " + key + L": " + value;
            }
        }
    }
    report.details += L"\n\n" + versionText();
    report.fullText = versionText() + L"\n" + error.toString();
    return report;
}

} // namespace vld
