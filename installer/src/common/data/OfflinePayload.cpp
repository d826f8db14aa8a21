/*
 * Finds and unpacks the offline payload. Both entry points first skip a process whose executable
 * is the installer in the data folder, then test payload.dat beside the executable. deployPayload
 * unzips that file into the cache for the current account. The overloads without a layout use the
 * process's own layout.
 */
#include "common/data/OfflinePayload.h"

#include "common/platform/FileTrust.h"
#include "common/system/Log.h"
#include "common/system/TextHelpers.h"
#include "common/system/Unzip.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace vld {

namespace {

bool runsFromDataFolder(const PathLayout& layout)
{
    boost::system::error_code error;
    // Equivalence compares the files themselves, not the path text; any error counts as not
    // running from the data folder.
    if (!fs::equivalent(layout.executablePath, layout.installerExePath(), error) || error)
        return false;
    logInfo(L"Skipping payload check since launched from vostreLind folder");
    return true;
}

fs::path payloadPath(const PathLayout& layout)
{
    return fs::path(layout.executablePath).parent_path() / payloadFileName;
}

// A payload that cannot even be looked for (a folder closed to this user)
// is no payload: the program runs on as it would without one.
bool isPayloadFile(const fs::path& path)
{
    boost::system::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A missing file also sets the error, so only other failures are warned about. A missing file
    // falls through to the exists test and gives false.
    if (error && status.type() != fs::file_not_found) {
        logWarningLine(L"Could not look for a payload at ", quoted(path.wstring()), L": ", fromUtf8(error.message()));
        return false;
    }
    return fs::exists(status) && !fs::is_directory(status);
}

} // namespace

bool hasPayload()
{
    return hasPayload(PathLayout::get());
}

bool hasPayload(const PathLayout& layout)
{
    if (runsFromDataFolder(layout))
        return false;
    return isPayloadFile(payloadPath(layout));
}

void deployPayload()
{
    deployPayload(PathLayout::get());
}

void deployPayload(const PathLayout& layout)
{
    if (runsFromDataFolder(layout))
        return;
    const fs::path payload = payloadPath(layout);
    if (!isPayloadFile(payload)) {
        logInfo(L"No payload found, continuing in online mode.");
        return;
    }
    // The cache folder is built here from the layout's data folder, the same "cache" that
    // cacheFolder names.
    const fs::path cacheFolder = fs::path(layout.dataFolder) / "cache";
    logInfoLine(L"Deploying payload from ", payload, L" to ", quoted(cacheFolder.wstring()));
    unzip(payload, currentAccount(), L"", cacheFolder, true);
}

} // namespace vld
