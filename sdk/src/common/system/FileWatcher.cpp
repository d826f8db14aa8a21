/*
 * Keeps one process-wide registry of watched paths. watch() queues a watcher together with the
 * path's current write time, and the next pollWatchedFiles moves it into the entry for that path,
 * taking that time as the entry's baseline only when the entry is new. Each poll then reads every
 * path's time, fires the watchers of any path whose time differs, and drops the slots blanked by
 * unwatch(). It also deletes entries with no watcher left. One recursive mutex guards everything,
 * so listeners running inside a poll can call watch and unwatch again on the same thread.
 */
#include "common/system/FileWatcher.h"

#include "common/system/Timer.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace vld {

namespace {

// Whole seconds since 1970; 0 for a missing or unreadable path.
std::int64_t lastWriteTime(const boost::filesystem::path& path)
{
    // A missing file and a time at or before 1970 both become 0, so a file that vanishes and one
    // never seen compare equal.
    boost::system::error_code error;
    const std::time_t time = boost::filesystem::last_write_time(path, error);
    if (error || time <= 0)
        return 0;
    return static_cast<std::int64_t>(time);
}

struct WatchedEntry {
    std::int64_t time = 0;
    // A null slot is a watcher removed since the list was last cleaned; lists
    // never change length while their events fire.
    std::vector<FileWatcher*> watchers;
};

struct Registry {
    Timer timer;
    ptr<int> pollLifetime;
    std::recursive_mutex mutex;
    std::map<boost::filesystem::path, WatchedEntry> entries;
    std::vector<std::pair<FileWatcher*, std::int64_t>> pending;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

FileWatcher::~FileWatcher()
{
    unwatch();
}

void FileWatcher::watch(const boost::filesystem::path& newPath)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    unwatch();
    // Lets watch(getPath()) re-arm on the same path without assigning the member to itself.
    if (&newPath != &path)
        path = newPath;
    r.pending.emplace_back(this, lastWriteTime(path));
}

void FileWatcher::unwatch()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // watch unwatches first, so a watcher sits in at most one list and the first match ends the
    // search.
    for (auto& [watchedPath, entry] : r.entries) {
        const auto slot = std::find(entry.watchers.begin(), entry.watchers.end(), this);
        if (slot != entry.watchers.end()) {
            *slot = nullptr;
            return;
        }
    }
    const auto registration =
        std::find_if(r.pending.begin(), r.pending.end(), [this](const auto& pending) { return pending.first == this; });
    if (registration != r.pending.end())
        r.pending.erase(registration);
}

void startFileWatcherService()
{
    Registry& r = registry();
    r.timer.start(500, true);
    r.pollLifetime = makePtr<int>();
    r.timer.tick().then(r.pollLifetime, [] { pollWatchedFiles(); });
}

void stopFileWatcherService()
{
    Registry& r = registry();
    r.timer.stop();
    r.timer.tick().disconnect(r.pollLifetime);
}

void pollWatchedFiles()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [watcher, time] : r.pending) {
        // An existing entry keeps its own last-seen time, so a change it has not yet noticed fires
        // for the newcomer too.
        auto [entry, created] = r.entries.try_emplace(watcher->path);
        if (created)
            entry->second.time = time;
        entry->second.watchers.push_back(watcher);
    }
    r.pending.clear();

    for (auto& [path, entry] : r.entries) {
        const std::int64_t now = lastWriteTime(path);
        if (now != entry.time) {
            entry.time = now;
            // Indices: a listener may blank later slots, never move them.
            for (std::size_t i = 0; i < entry.watchers.size(); ++i) {
                if (FileWatcher* watcher = entry.watchers[i])
                    watcher->onChanged.emit(path);
            }
        }
        // Cleaning only after the events have fired keeps indices steady while listeners run;
        // emptied entries are then erased, so their paths are no longer read.
        std::erase(entry.watchers, nullptr);
    }
    std::erase_if(r.entries, [](const auto& item) { return item.second.watchers.empty(); });
}

} // namespace vld
