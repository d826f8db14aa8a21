#pragma once
// Where things live: the data folder, the user presets folder, the own
// executable, the common-files folder and the web service's base address.
// Built once per process on first use and never changed afterwards.

#include "common/platform/KnownFolders.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace vld {

// The maker's name: it names the data folder and the presets folder.
inline constexpr const char* makerName = "Vostrelind";
// The maker's web site root, unless "server.txt" in the data folder replaces it.
inline constexpr const wchar_t* builtInWebBaseUrl = L"https://www.vostrelind.com/";

class PathLayout {
public:
    static const PathLayout& get();

    explicit PathLayout(const KnownFolders& folders);

    std::wstring dataFolder;
    std::wstring presetsFolder;
    std::wstring executablePath;
    std::wstring commonFilesFolder;
    std::wstring webBaseUrl;

    boost::filesystem::path aaxFolder() const;
    boost::filesystem::path vst3Folder() const;
    boost::filesystem::path banksFolder() const;
    boost::filesystem::path installerExePath() const;
    boost::filesystem::path legacyInstallerExePath() const;
    boost::filesystem::path affiliateFilePath() const;
    boost::filesystem::path factoryPresetsFolder(const std::wstring& productId) const;
    boost::filesystem::path indexJsonPath() const;

    // Whether the path lies in installed code in the data folder, which only
    // packages put there: the engine, and everything in "dependencies".
    bool isInstalledCode(const boost::filesystem::path& path) const;

    // A warning found while building (an untrusted "server.txt"); logged by get()
    // once the layout exists, because the log itself needs the layout.
    const std::wstring& getBuildWarning() const { return buildWarning; }

private:
    void readWebBaseUrl();

    std::wstring buildWarning;
};

} // namespace vld
