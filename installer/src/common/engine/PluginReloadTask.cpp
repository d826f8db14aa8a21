/*
 * Loads the release catalogue across repeated doRun calls. The file future is created once and
 * polled, and Running is returned while it is pending. A fresh download that does not parse is
 * dropped and fetched again with forceDownload set. A cached or already forced one is treated as
 * empty, which ends in Failed because no release was read. readRelease feeds readProductEntry,
 * which builds or reuses products through findOrCreatePlugin. After the releases are sorted, the
 * newest regular release's product list is written to the data folder and every product scans what
 * is installed.
 */
#include "common/engine/PluginReloadTask.h"

#include "common/engine/CatalogueNames.h"
#include "common/engine/TextValues.h"
#include "common/platform/AtomicFile.h"
#include "common/system/BoundedJson.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/Utf8.h"

#include <boost/property_tree/json_parser.hpp>

#include <algorithm>
#include <limits>
#include <sstream>

namespace pt = boost::property_tree;

namespace vld {

namespace {

constexpr std::int64_t secondsPerDay = 86'400;

const pt::ptree& childOrEmpty(const pt::ptree& node, const char* key)
{
    // A function-local static, so the reference returned for a missing key stays valid after the
    // call.
    static const pt::ptree empty;
    const auto child = node.get_child_optional(key);
    return child ? *child : empty;
}

std::wstring readText(const pt::ptree& node, const char* key)
{
    return fromUtf8(node.get<std::string>(key));
}

std::uint32_t readVersion(const pt::ptree& node)
{
    const std::string text = node.get<std::string>("version");
    const auto version = parseUnsignedText(text);
    if (!version)
        throw pt::ptree_bad_data("Release version is not an unsigned number", text);
    return *version;
}

// Seconds since 1970 to whole days, rounded down (day -1 for the last second of 1969).
std::int32_t readDay(const pt::ptree& node)
{
    const std::string text = node.get<std::string>("date");
    const auto seconds = parseIntegerText(text);
    if (!seconds)
        throw pt::ptree_bad_data("Release date is not a number", text);
    // Division truncates toward zero, so negatives are moved down one day when there is a
    // remainder: -1 gives 0, then -1, while 86400 gives 1 and -86400 gives -1.
    std::int64_t days = *seconds / secondsPerDay;
    if (*seconds % secondsPerDay != 0 && *seconds < 0)
        --days;
    // Days must fit the 32-bit day field; anything beyond throws, like bad text.
    if (days < std::numeric_limits<std::int32_t>::min() || days > std::numeric_limits<std::int32_t>::max())
        throw pt::ptree_bad_data("Release date is out of range", text);
    return static_cast<std::int32_t>(days);
}

bool warnUnlessPlain(const std::wstring& name, const wchar_t* what, const std::wstring& context)
{
    if (isPlainPathElement(name))
        return true;
    // Logs and returns false, so callers can chain checks with && and skip on the first bad name.
    logWarningLine(L"Skipping ", context, L": its ", what, L" '", name, L"' is not a plain file name.");
    return false;
}

} // namespace

PluginReloadTask::PluginReloadTask(ptr<DataLoader> loader, ptr<Configuration> configuration)
    : loader(std::move(loader))
    , configuration(std::move(configuration))
{
}

TaskState PluginReloadTask::doRun()
{
    // Kept across calls; it is reset only on a retry or after success, so a pending fetch is not
    // started again.
    if (!future)
        future = loader->getFile(L"files/releases/index.json", L"index.json", true, false, forceDownload);

    const TaskState fetched = future->getState();
    if (fetched == TaskState::Failed || fetched == TaskState::Cancelled) {
        setError(future->getError());
        logWarning(getError().toString().c_str());
        return TaskState::Failed;
    }
    // Still fetching: the future stays in place for a later call.
    if (fetched != TaskState::Succeeded)
        return TaskState::Running;

    // The future succeeded but its download did not, which means the data came from the cache.
    loadedFromCache = future->getDownloadTaskState() != TaskState::Succeeded;

    pt::ptree catalogue;
    try {
        const Result<std::string> data = future->getData();
        if (!data)
            throw pt::json_parser_error(toUtf8(data.error().toString()), toUtf8(future->getFilePath()), 0);
        catalogue = readBoundedJson(data.value(), toUtf8(future->getFilePath()));
    } catch (const pt::json_parser_error& error) {
        // Retries only once, and only for freshly downloaded data; a cached or forced copy that
        // fails is not fetched again.
        if (!forceDownload && !loadedFromCache) {
            logWarningLine(L"Failed to parse index.json. Trying to redownload. Error: '", error.what(), L"'");
            forceDownload = true;
            future.reset();
            return TaskState::Running;
        }
        // An unreadable catalogue is handled as an empty one, which reaches the releases.empty()
        // failure below.
        catalogue.clear();
    }

    for (const auto& release : childOrEmpty(catalogue, "releases"))
        readRelease(release.second);
    // Newest version first; stable, so releases with equal versions keep their catalogue order.
    std::stable_sort(
        releases.begin(), releases.end(), [](const Release& a, const Release& b) { return a.version > b.version; });

    if (releases.empty()) {
        setError(Error(L"Could not load release information."));
        logWarning(getError().toString().c_str());
        return TaskState::Failed;
    }

    future.reset();
    // Set only when a regular, non-preview release had a "plugins" list.
    if (copiedPlugins)
        writeCatalogueCopy();
    for (const ptr<Plugin>& plugin : plugins)
        plugin->scanInstalled();
    return TaskState::Succeeded;
}

void PluginReloadTask::readRelease(const pt::ptree& node)
{
    Release release;
    release.version = readVersion(node);
    release.date = readDay(node);
    release.notes = readText(node, "notes");
    release.preview = parseFlagText(node.get<std::string>("preview", "")).value_or(false);

    if (const auto entries = node.get_child_optional("plugins")) {
        // Strictly greater, so among regular releases with the same version the first one read
        // supplies the copy.
        if (!release.preview && release.version > copiedVersion) {
            copiedVersion = release.version;
            copiedPlugins = *entries;
        }
        for (const auto& entry : *entries) {
            try {
                readProductEntry(entry.second, release);
            } catch (const pt::ptree_error&) {
                // An entry the catalogue got wrong leaves out that product only.
            }
        }
    }

    const std::wstring context = L"a dependency of release " + std::to_wstring(release.version);
    for (const auto& dependency : childOrEmpty(node, "dependencies")) {
        // A dependency's key is its id and its value is the package name; a later entry with the
        // same id replaces the earlier one.
        const std::wstring id = fromUtf8(dependency.first);
        const std::wstring package = fromUtf8(dependency.second.data());
        if (warnUnlessPlain(id, L"id", context) && warnUnlessPlain(package, L"package", context))
            release.dependencies[id] = package;
    }
    releases.push_back(std::move(release));
}

void PluginReloadTask::readProductEntry(const pt::ptree& entry, Release& release)
{
    const std::wstring id = readText(entry, "id");
    if (!warnUnlessPlain(id, L"id", L"a product"))
        return;
    // The first entry with this id creates the product; later entries reuse it, and their names
    // and tag line are not read again.
    const ptr<Plugin> plugin = findOrCreatePlugin(id, entry);
    if (!plugin)
        return;
    plugin->addRelease(release.version);

    PluginVersion version;
    // Required: a missing key throws, and the per-entry catch in readRelease drops the entry.
    version.packageWindows = readText(entry, "packageWindows");
    version.packagePresets = fromUtf8(entry.get<std::string>("packagePresets", ""));
    for (const auto& dependency : childOrEmpty(entry, "dependencies"))
        version.dependencies.push_back(fromUtf8(dependency.second.data()));

    const std::wstring context = L"product " + id + L" in release " + std::to_wstring(release.version);
    // Any bad package, presets package or dependency name drops the product's entry from this
    // release.
    if (!warnUnlessPlain(version.packageWindows, L"package", context))
        return;
    if (!version.packagePresets.empty() && !warnUnlessPlain(version.packagePresets, L"presets package", context))
        return;
    for (const std::wstring& dependency : version.dependencies) {
        if (!warnUnlessPlain(dependency, L"dependency id", context))
            return;
    }

    // Each format goes into both this version's set and the product-wide set that hasFormat and
    // uninstall use.
    for (const auto& format : childOrEmpty(entry, "formats")) {
        const std::wstring name = fromUtf8(format.second.data());
        version.formats.insert(name);
        plugin->addFormat(name);
    }
    // A second entry for the same id in one release replaces the first.
    release.pluginVersionData[id] = std::move(version);
}

ptr<Plugin> PluginReloadTask::findOrCreatePlugin(const std::wstring& id, const pt::ptree& entry)
{
    const auto found
        = std::find_if(plugins.begin(), plugins.end(), [&id](const ptr<Plugin>& plugin) { return plugin->id == id; });
    if (found != plugins.end())
        return *found;
    // The constructor throws on a missing id, displayName or fileName; the per-entry catch in
    // readRelease takes it.
    auto plugin = makePtr<Plugin>(entry, configuration);
    // A product with a bad file name is not stored, so a later entry with the same id tries again.
    if (!warnUnlessPlain(plugin->fileName, L"file name", L"product " + id))
        return {};
    plugins.push_back(plugin);
    return plugin;
}

void PluginReloadTask::writeCatalogueCopy() const
{
    pt::ptree copy;
    copy.add_child("plugins", *copiedPlugins);
    std::ostringstream json;
    // Written compact, with no pretty-printing, and holding only the "plugins" key.
    pt::write_json(json, copy, false);
    // Nothing reads the copy back: failing to write it costs the load nothing.
    const Result<> written = writeFileAtomically(PathLayout::get().indexJsonPath(), json.str());
    if (!written)
        logWarningLine(L"Could not write the catalogue copy.\n", written.error().toString());
}

} // namespace vld
