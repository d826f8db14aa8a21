// Starts like the installer does: runs the self-updater, and ends with exit
// code 2 when it says so. Built twice, with different version stamps, for
// the self-update tests. Each run appends one line to "probe-runs.txt" in the
// data folder: its version, "continued" or "updated", and its arguments.
//   updater_probe [arguments...]

#include "common/app/Updater.h"
#include "common/platform/ProcessMutex.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/PathLayout.h"
#include "common/services/ServiceStartup.h"
#include "common/system/Utf8.h"
#include "common/system/VersionInfo.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The version is read at the start: the updater may replace the file this process runs from.
void record(std::uint32_t version, const std::vector<std::wstring>& arguments, const char* outcome)
{
    const vld::PathLayout& layout = vld::PathLayout::get();
    std::ofstream out((boost::filesystem::path(layout.dataFolder) / "probe-runs.txt").string(), std::ios::app);
    out << version << " " << outcome;
    for (const std::wstring& argument : arguments)
        out << " " << vld::toUtf8(argument);
    out << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    vld::imbueUtf8Paths();
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(vld::fromUtf8(argv[i]));
    const std::uint32_t version = vld::readVersionInfoStrings(vld::PathLayout::get().executablePath).version;
    const bool quiet = std::find(arguments.begin(), arguments.end(), L"--quiet") != arguments.end();
    if (std::find(arguments.begin(), arguments.end(), L"--skipUpdate") != arguments.end()) {
        record(version, arguments, "continued");
        return 0;
    }

    vld::sdkInit();
    const vld::ptr<vld::ProcessMutex> mutex = vld::makePtr<vld::ProcessMutex>();
    const vld::ptr<vld::StartupInfo> info = vld::makePtr<vld::StartupInfo>();
    info->firstInstance = mutex->acquire(L"vld_updater_probe");
    info->arguments = arguments;
    const bool continueRun = vld::runUpdater(quiet, vld::makePtr<vld::ErrorHandler>(), info, mutex);
    vld::sdkShutdown();
    record(version, arguments, continueRun ? "continued" : "updated");
    return continueRun ? 0 : 2;
}
