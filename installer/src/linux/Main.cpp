// The executable: the window program, the quiet run and the command client in
// one. Only this file knows that windows and boxes are GTK's; the display is
// opened when a window or a box is first needed, never by the quiet run, a
// later instance or the command client.

#include "common/app/ProcessEntry.h"
#include "common/platform/KnownFolders.h"
#include "common/platform/Shell.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/Utf8.h"
#include "linux/ui/GtkSession.h"
#include "linux/ui/GtkWindowFactory.h"
#include "linux/ui/UIWindowGtk.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

vld::ptr<vld::UIWindow> makeMainWindow(const vld::ptr<vld::UI>&)
{
    if (!vld::ensureGtk())
        throw std::runtime_error("No display: the main window cannot be shown");
    return vld::ptr<vld::UIWindow>(new vld::UIWindowGtk);
}

void showFatalBox(const std::wstring& caption, const std::wstring& text)
{
    // Bringing GTK up installs its message box; without a display the text goes to standard error.
    vld::ensureGtk();
    vld::showMessageBox(caption, text, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    vld::imbueUtf8Paths();
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(vld::fromUtf8(argv[i]));
    // Without arguments the vector holds the executable's path, as a split
    // empty command line does: its real path, which a start through PATH
    // does not give as argv[0].
    if (arguments.empty()) {
        std::wstring executable = vld::ownExecutablePath();
        if (executable.empty() && argc > 0)
            executable = vld::fromUtf8(argv[0]);
        arguments.push_back(std::move(executable));
    }
    return vld::runProcessEntry(std::move(arguments), { makeMainWindow, vld::createGtkWindowIfDisplay, showFatalBox });
}
