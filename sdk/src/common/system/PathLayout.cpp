#include "common/system/PathLayout.h"

#include "common/platform/FileTrust.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <sstream>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// The engine lies directly in the data folder, a file or a folder named by
// the engine's row of the configuration: "<file name>.core_64".
constexpr const char* engineExtension = ".core_64";

fs::path operator/(const std::wstring& left, const char* right)
{
    return fs::path(left) / right;
}

} // namespace

const PathLayout& PathLayout::get()
{
    static const PathLayout layout(queryKnownFolders());
    // Not call_once: writing the line asks for the layout again, on this same thread.
    static std::atomic<bool> warned { false };
    if (!layout.buildWarning.empty() && !warned.exchange(true))
        logWarning(layout.buildWarning.c_str());
    return layout;
}

PathLayout::PathLayout(const KnownFolders& folders)
{
    if (folders.programData)
        dataFolder = *folders.programData + L"/" + fromUtf8(makerName);

    presetsFolder = (dataFolder / "presets" / "user").wstring();

    if (folders.documents) {
        presetsFolder = (fs::path(*folders.documents) / makerName / "presets").wstring();
    } else if (const auto profile = folders.environment("USERPROFILE")) {
        for (const char* candidate : { "Documents", "My Documents" }) {
            const fs::path folder = fs::path(*profile) / candidate;
            // A home folder we may not look into is no reason to fail every log line.
            boost::system::error_code unreadable;
            if (fs::is_directory(folder, unreadable)) {
                presetsFolder = (folder / makerName / "presets").wstring();
                break;
            }
        }
    }

    if (folders.commonFiles64)
        commonFilesFolder = *folders.commonFiles64;
    else if (const auto common = folders.environment("CommonProgramW6432"))
        commonFilesFolder = *common;
    else
        commonFilesFolder = L"/usr/local/lib";

    readWebBaseUrl();
    executablePath = folders.executablePath;
}

void PathLayout::readWebBaseUrl()
{
    webBaseUrl = builtInWebBaseUrl;
    const fs::path overridePath = dataFolder / "server.txt";
    boost::system::error_code missing;
    if (fs::symlink_status(overridePath, missing).type() == fs::file_not_found)
        return;
    // The address is read from the very descriptor that was checked: anyone
    // may rename entries in the data folder, also between two opens.
    std::wstring whyNot;
    if (const std::optional<TrustedContent> content = readTrustedFile(overridePath, currentAccount(), whyNot)) {
        std::istringstream in(content->bytes);
        webBaseUrl = readLine(in);
    } else {
        buildWarning = L"Ignoring " + overridePath.wstring() + L": " + whyNot + L".";
    }
    if (!webBaseUrl.empty() && webBaseUrl.back() != L'/')
        webBaseUrl += L'/';
}

fs::path PathLayout::aaxFolder() const
{
    return commonFilesFolder / "Avid" / "Audio" / "Plug-Ins";
}

// Linux hosts look for VST3 plug-ins in lower case.
fs::path PathLayout::vst3Folder() const
{
    return commonFilesFolder / "vst3";
}

fs::path PathLayout::banksFolder() const
{
    return dataFolder / "banks";
}

fs::path PathLayout::installerExePath() const
{
    return dataFolder / "Vostrelind Installer.exe";
}

fs::path PathLayout::legacyInstallerExePath() const
{
    return dataFolder / "vostreLind Installer.exe";
}

fs::path PathLayout::affiliateFilePath() const
{
    return dataFolder / "affiliate";
}

fs::path PathLayout::factoryPresetsFolder(const std::wstring& productId) const
{
    return dataFolder / "presets" / productId / "Factory Presets";
}

fs::path PathLayout::indexJsonPath() const
{
    return dataFolder / "index.json";
}

bool PathLayout::isInstalledCode(const fs::path& path) const
{
    if (dataFolder.empty())
        return false;
    const fs::path below = path.lexically_normal().lexically_relative(fs::path(dataFolder).lexically_normal());
    if (below.empty() || *below.begin() == "." || *below.begin() == "..")
        return false;
    const fs::path first = *below.begin();
    // The folder itself is every account's; each entry in it is a dependency's or its marker.
    if (first == "dependencies")
        return ++below.begin() != below.end();
    return first.extension() == engineExtension;
}

} // namespace vld
