/*
 * Builds the format table with its defaults and moves the user's choices to and from a JSON file.
 * load starts from the constructor's defaults and overlays only selectable rows and the start-menu
 * flag, so the engine and bank rows and the AAX folder always come from the layout; save writes
 * back the same keys that load reads.
 */
#include "common/engine/Configuration.h"

#include "common/engine/TextValues.h"
#include "common/platform/AtomicFile.h"
#include "common/system/BoundedJson.h"
#include "common/platform/RegularFile.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <stdexcept>

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace vld {

namespace {

// Must match the AAX row's id in the constructor; that row's folder is never read from the file.
constexpr std::int32_t aaxId = 4;

// The ptree key of a row's setting: packageName "vst2_64" with suffix "_enabled" gives
// "vst2_64_enabled".
std::string key(const FormatSetting& row, const char* suffix)
{
    return toUtf8(row.packageName) + suffix;
}

} // namespace

Configuration::Configuration()
    : Configuration(PathLayout::get())
{
}

Configuration::Configuration(const PathLayout& layout)
{
    formatSettings = {
        FormatSetting(0, true, L"vst2", L"VST2", L"vst2_64", L"dll"),
        FormatSetting(1, true, L"vst3", L"VST3", L"vst3_64", L"vst3", (layout.vst3Folder() / "Vostrelind").wstring()),
        FormatSetting(
            4, true, L"aax", L"AAX", L"aaxplugin", L"aaxplugin", (layout.aaxFolder() / "Vostrelind").wstring()),
        FormatSetting(5, false, L"tessaline", L"Tessaline", L"core_64", L"core_64", layout.dataFolder),
        FormatSetting(6, false, L"bank", L"Bank", L"bank", L"bank", layout.banksFolder().wstring()),
    };
    // Rows start enabled only when not selectable; of the rows above only VST3 matches here, so it
    // is the one chosen format that is on by default.
    for (FormatSetting& row : formatSettings) {
        if (row.id == 1 || row.id == 2)
            row.enabled = true;
    }
}

Configuration Configuration::load(const std::wstring& path)
{
    return load(path, PathLayout::get());
}

Configuration Configuration::load(const std::wstring& path, const PathLayout& layout)
{
    Configuration configuration(layout);
    // Only a missing file yields the defaults, with stored left false; a file that exists but
    // cannot be read throws below.
    if (fs::status(path).type() == fs::file_not_found)
        return configuration;

    const std::optional<std::string> bytes = readRegularFile(path);
    if (!bytes)
        throw pt::json_parser_error("cannot open file", toUtf8(path), 0);
    const pt::ptree tree = readBoundedJson(*bytes, toUtf8(path));
    configuration.stored = true;
    for (FormatSetting& row : configuration.formatSettings) {
        if (!row.selectable)
            continue;
        const auto enabled = tree.get_optional<std::string>(key(row, "_enabled"));
        // A missing key, or text parseFlagText rejects, leaves the format off; the start-menu flag
        // below falls back the other way, to on.
        row.enabled = enabled && parseFlagText(*enabled).value_or(false);
        // The AAX folder always follows the layout, whatever the file says.
        if (row.id == aaxId)
            continue;
        // Without a "_path" key the row keeps the layout's folder, or none.
        if (const auto folder = tree.get_optional<std::string>(key(row, "_path")))
            row.folder = fromUtf8(*folder);
    }
    const auto startMenu = tree.get_optional<std::string>("startMenu");
    configuration.startMenu = !startMenu || parseFlagText(*startMenu).value_or(true);
    return configuration;
}

void Configuration::save(const std::wstring& path) const
{
    pt::ptree tree;
    for (const FormatSetting& row : formatSettings) {
        if (!row.selectable)
            continue;
        // Both keys are written for each selectable row, even a disabled one, so its folder
        // survives being switched off.
        tree.put(key(row, "_enabled"), row.enabled ? "true" : "false");
        tree.put(key(row, "_path"), toUtf8(row.folder));
    }
    tree.put("startMenu", startMenu ? "true" : "false");

    std::ostringstream json;
    pt::write_json(json, tree, true);
    const fs::path file(path);
    // The data folder may not exist yet on a first install.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    const Result<> written = writeFileAtomically(file, json.str());
    if (!written)
        throw std::runtime_error(toUtf8(written.error().toString()));
}

void Configuration::setFormatPath(std::int32_t id, const std::wstring& path)
{
    for (FormatSetting& row : formatSettings) {
        if (row.id != id)
            continue;
        if (path.empty()) {
            row.enabled = false;
        } else {
            row.folder = path;
            row.enabled = true;
        }
    }
}

// The pointer leads into formatSettings and lasts only while that vector is neither reallocated
// nor destroyed.
const FormatSetting* Configuration::findFormat(std::int32_t id) const
{
    for (const FormatSetting& row : formatSettings) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

} // namespace vld
