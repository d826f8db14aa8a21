#include "common/app/ProcessEntry.h"

#include "common/app/CommandLine.h"
#include "common/channel/CommandClientArguments.h"
#include "common/platform/MessageLoop.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/ui/GraphicsCaches.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>

namespace vld {

namespace fs = boost::filesystem;

std::atomic<bool> selfRemovalRequested { false };

int runProcessEntry(std::vector<std::wstring> arguments, const ApplicationHost& host)
{
    if (hasArgument(arguments, L"--logInfo"))
        logLevel = 2;
    const auto clientOption = std::find(arguments.begin(), arguments.end(), L"--commandClient");
    if (clientOption != arguments.end())
        return runCommandClientRole(std::vector<std::wstring>(clientOption, arguments.end()));

    initGraphics();
    for (std::wstring& word : argumentsFromFileName())
        arguments.push_back(std::move(word));
    const int exitCode = runApplication(arguments, host);
    releaseGraphicsCaches();
    scheduleSelfRemoval();
    return exitCode;
}

void processMessages()
{
    MessageLoop loop;
    loop.run();
}

void quitApplication()
{
    logInfoLine(L"Shutting down");
    MessageLoop::quitAll();
}

void scheduleSelfRemoval()
{
    if (!selfRemovalRequested)
        return;
    const PathLayout& layout = PathLayout::get();
    // A running executable may go at once here, in place: moving it aside
    // first would fail whenever the temporary folder is another file system.
    boost::system::error_code error;
    fs::remove(layout.installerExePath(), error);
    closeAndDeleteLog();
    if (fs::is_empty(layout.dataFolder, error) && !error)
        fs::remove(layout.dataFolder, error);
}

} // namespace vld
