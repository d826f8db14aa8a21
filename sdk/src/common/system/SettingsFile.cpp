#include "common/system/SettingsFile.h"

#include "common/platform/AtomicFile.h"
#include "common/system/BoundedJson.h"
#include "common/platform/RegularFile.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <optional>
#include <sstream>

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace vld {

namespace {

std::optional<bool> toBool(const std::string& text)
{
    const std::wstring value = trim(fromUtf8(text));
    if (value == L"true" || value == L"1")
        return true;
    if (value == L"false" || value == L"0")
        return false;
    return std::nullopt;
}

pt::ptree::path_type keyPath(const std::wstring& key)
{
    return pt::ptree::path_type(toUtf8(key), '.');
}

// The document with the setting in place of whatever the key held (an
// object, an array). When JSON cannot carry the result, because the document
// read was a bare value or a dotted key runs through one, the setting alone
// replaces it, as it replaces a damaged file.
std::string withSetting(pt::ptree tree, const std::wstring& key, bool value)
{
    tree.put_child(keyPath(key), pt::ptree(value ? "true" : "false"));
    std::ostringstream text;
    try {
        pt::write_json(text, tree, true);
    } catch (const pt::ptree_error&) {
        return withSetting({}, key, value);
    }
    return text.str();
}

} // namespace

SettingsFile::SettingsFile(const std::wstring& name)
    : path(fs::path(PathLayout::get().dataFolder) / (name + L".conf"))
{
    watcher.changed().then(getEventToken(), [this] { onChanged.emit(*this); });
    watcher.watch(path);
}

bool SettingsFile::getBool(const std::wstring& key, bool defaultValue) const
{
    const std::optional<std::string> bytes = readRegularFile(path);
    if (!bytes)
        return defaultValue;
    try {
        const pt::ptree tree = readBoundedJson(*bytes, path.string());
        const auto value = tree.get_child_optional(keyPath(key));
        if (!value || !value->empty())
            return defaultValue;
        return toBool(value->data()).value_or(defaultValue);
    } catch (const pt::ptree_error&) {
        return defaultValue;
    }
}

void SettingsFile::setBool(const std::wstring& key, bool value)
{
    pt::ptree tree;
    boost::system::error_code error;
    if (fs::exists(fs::symlink_status(path, error))) {
        const std::optional<std::string> bytes = readRegularFile(path);
        // An existing file that cannot be read is not overwritten.
        if (!bytes)
            return;
        try {
            tree = readBoundedJson(*bytes, path.string());
        } catch (const pt::ptree_error&) {
            tree.clear();
        }
    }
    const auto written = writeFileAtomically(path, withSetting(std::move(tree), key, value));
    if (!written)
        logWarning(written.error().toString().c_str());
}

} // namespace vld
