/*
 * Builds a plugin from one entry of the product data, collects its release versions and formats,
 * and works out from the shared configuration's format settings whether, and at which version, it
 * is installed on disk. scanInstalled walks the configuration's rows, asks installedVersionOf for
 * each enabled row whose format the plugin has, keeps the lowest version found and announces the
 * result through installedChanged. Releases should be added before a scan, because a bank row
 * reports latestReleaseVersion.
 */
#include "common/Plugin.h"

#include "common/PluginRepository.h"
#include "common/system/Utf8.h"
#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// Row ids that installedVersionOf handles apart from every other format row.
constexpr std::int32_t aaxId = 4;
constexpr std::int32_t bankId = 6;

std::wstring readText(const boost::property_tree::ptree& entry, const char* key)
{
    // The ptree get without a default throws when the key is absent, so an entry missing id,
    // displayName or fileName makes the constructor throw.
    return fromUtf8(entry.get<std::string>(key));
}

// An entry that cannot be examined (no access, a malformed folder) counts as absent.
bool somethingExistsAt(const fs::path& path)
{
    boost::system::error_code error;
    // symlink_status looks at a link itself, so a dangling link at the candidate path still counts
    // as something existing there.
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && status.type() != fs::file_not_found && status.type() != fs::status_error;
}

} // namespace

// tagLine and free are optional; free is true only for the exact text "true", so "True" or "1"
// reads as false.
Plugin::Plugin(const boost::property_tree::ptree& entry, ptr<Configuration> configuration)
    : configuration(std::move(configuration))
    , id(readText(entry, "id"))
    , displayName(readText(entry, "displayName"))
    , fileName(readText(entry, "fileName"))
    , tagLine(fromUtf8(entry.get<std::string>("tagLine", "")))
    , free(entry.get<std::string>("free", "") == "true")
{
}

void Plugin::addRelease(std::uint32_t version)
{
    // Taking the maximum keeps latestReleaseVersion right when releases arrive out of order, e.g.
    // 5 then 3 leaves 5.
    latestReleaseVersion = std::max(latestReleaseVersion, version);
    releaseVersions.insert(version);
}

void Plugin::addFormat(const std::wstring& name)
{
    formats.insert(name);
}

void Plugin::scanInstalled()
{
    // Reset first so a plugin removed since the last scan reads as not installed.
    installedVersion = 0;
    for (const FormatSetting& row : configuration->formatSettings) {
        if (!row.enabled || !hasFormat(row.name))
            continue;
        const std::uint32_t found = installedVersionOf(row);
        if (found == 0)
            continue;
        // The lowest nonzero version wins: 3 in one format and 2 in another gives 2; rows
        // returning 0 are skipped so a missing format never pulls the result to 0.
        installedVersion = installedVersion == 0 ? found : std::min(installedVersion, found);
    }
    // Emitted after every scan, whether or not the version changed.
    installedChanged.emit(*this);
}

std::uint32_t Plugin::installedVersionOf(const FormatSetting& row) const
{
    // E.g. folder "/p", fileName "Bass" and extension "vst3" give "/p/Bass.vst3".
    const fs::path candidate = fs::path(row.folder) / (fileName + L"." + row.extension);
    if (!somethingExistsAt(candidate))
        return 0;
    std::uint32_t version = 0;
    // For this row the candidate is a bundle; the version is read from the binary inside it.
    if (row.id == aaxId)
        version = readVersionInfoStrings(candidate / "Contents" / "x64" / (fileName + L".aaxplugin")).version;
    else if (row.id == bankId)
        version = latestReleaseVersion;
    else
        version = readVersionInfoStrings(candidate).version;
    // Installed, whatever the file says about its version.
    return version == 0 ? 1 : version;
}

bool Plugin::isMissingFromInstalledRelease(ptr<PluginRepository> repository) const
{
    const std::uint32_t installedRelease = repository->getInstalledVersion();
    // With no installed release (0) nothing can be missing from it.
    return installedRelease != 0 && !isInRelease(installedRelease);
}

bool Plugin::canInstall(ptr<PluginRepository> repository) const
{
    return !isInstalled() && !isMissingFromInstalledRelease(std::move(repository));
}

} // namespace vld
