#pragma once
// Learns that a shared file was rewritten, created or removed by any process
// of the program, without help from the operating system: one process-wide
// registry compares each watched path's last-write time every 500 ms on the
// main thread and fires the watchers of a path whose time moved.

#include "common/system/Event.h"

#include <boost/filesystem/path.hpp>

namespace vld {

class FileWatcher {
public:
    FileWatcher() = default;
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;
    ~FileWatcher();

    // Any thread. Takes effect at the next poll; the state the file has now is
    // the baseline, so it is not reported itself.
    void watch(const boost::filesystem::path& path);
    // Any thread, also from a listener during a poll.
    void unwatch();

    const boost::filesystem::path& getPath() const { return path; }

    // Fired on the main thread with the watched path.
    EventSlot<const boost::filesystem::path&>& changed() { return onChanged; }

private:
    friend void pollWatchedFiles();

    Event<const boost::filesystem::path&> onChanged;
    boost::filesystem::path path;
};

// Polls every 500 ms on the main thread until stopped; registrations made
// meanwhile wait and are kept across a stop.
void startFileWatcherService();
void stopFileWatcherService();

// One poll: the timer's tick handler.
void pollWatchedFiles();

} // namespace vld
