/*
 * Runs the program's body under a catch-all, turning any escaping exception into a warning log
 * line, an optional fatal box and the exit code -1.
 */
#include "common/app/FatalErrorGuard.h"

#include "common/platform/MessageLoop.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <exception>

namespace vld {

namespace {

void reportFatal(const FatalBoxPresenter& showBox, const std::wstring& detail)
{
    drainMessages();
    // An empty presenter skips only the box.
    if (showBox)
        showBox(L"Fatal error", fatalErrorApology() + detail);
}

} // namespace

std::wstring fatalErrorApology()
{
    // The support address is appended, followed by a blank line before the detail.
    return std::wstring(L"Vostrelind Installer cannot continue, we are very sorry for the inconvenience.\n")
        + L"Please contact " + supportAddress + L" with the following information:\n\n";
}

int runGuarded(const std::function<int()>& body, const FatalBoxPresenter& showBox)
{
    try {
        return body();
    } catch (const std::exception& exception) {
        logWarningLine("Fatal error: std::exception: '", exception.what(), "'");
        // The exception's text follows the apology as the box's detail.
        reportFatal(showBox, fromUtf8(exception.what()));
    } catch (...) {
        logWarningLine("Fatal Unknown Error.");
        reportFatal(showBox, L"Unknown error.");
    }
    // Reached only after one of the catches.
    return -1;
}

} // namespace vld
