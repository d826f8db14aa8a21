#pragma once
// A small named store of user choices: a JSON file in the data folder that
// any process may change at any time. Reads and writes go straight to the
// file, failures fall back to defaults, and changed fires whenever the
// file's last-write time moved, whoever wrote it.

#include "common/system/Event.h"
#include "common/system/FileWatcher.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace vld {

class SettingsFile : public EventTokenProvider {
public:
    // The file is the data folder / name + ".conf"; it is not read here.
    explicit SettingsFile(const std::wstring& name);
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // "true", "false", "1" or "0" (blanks around allowed); anything else gives the default.
    bool getBool(const std::wstring& key, bool defaultValue) const;
    // Keeps the other members and replaces whatever the key held; a damaged file,
    // or one that cannot carry the setting, is replaced by the new setting alone.
    void setBool(const std::wstring& key, bool value);

    const boost::filesystem::path& getPath() const { return path; }
    EventSlot<SettingsFile&>& changed() { return onChanged; }

private:
    Event<SettingsFile&> onChanged;
    boost::filesystem::path path;
    FileWatcher watcher;
};

} // namespace vld
