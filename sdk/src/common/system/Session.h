#pragma once
// The accounts logged in on this computer and the session id that the web
// service issued for them.
//
// One singleton per process, persisted in the data folder's "session" file,
// which every process of the program reads and writes whole, while holding
// the machine-wide named mutex "vld_session". A mutex that another process
// holds past a short wait or keeps open, or whose folder is not protected, is
// skipped with a warning: the file is replaced atomically all the same. The same class serves
// as a plain value: each server request parses its reply into a Session of
// its own, which the main thread then takes over with update().

#include "common/system/Event.h"
#include "common/system/FileWatcher.h"
#include "common/system/Ptr.h"

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree_fwd.hpp>

#include <string>
#include <vector>

namespace vld {

struct SessionUser {
    std::wstring name;
    std::wstring email;
    std::wstring id;

    bool operator==(const SessionUser&) const = default;
};

class Session : public SharedFromRaw {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Requires "id", and "email" and "name" for every user; throws the JSON library's error otherwise.
    static ptr<Session> parse(const boost::property_tree::ptree& tree);

    // The file under the lock; throw when no lock file can be made, on parse or write errors.
    void readFile(boost::property_tree::ptree& tree) const;
    void save() const;

    // Start-up: reads and watches the file, only when it exists. A file that
    // does not parse is kept aside as "session.bad" and the session stays empty.
    void load();
    // Replaces the data by other's (also for self-assignment), writes the file, fires changed.
    // Throws when the file cannot be written; the data is replaced all the same.
    void assign(const Session& other);
    // The same for the main thread's take-over of a reply: a file that cannot
    // be written is logged as a warning and the session in memory goes on.
    void update(const Session& other);
    void notifyChanged();
    // Logs out every account: the file is rewritten empty, or the failed write is logged.
    void clear();

    const std::vector<SessionUser>& getUsers() const { return users; }
    const std::wstring& getSessionId() const { return sessionId; }
    void setSessionId(std::wstring id) { sessionId = std::move(id); }
    void addUser(SessionUser user) { users.push_back(std::move(user)); }

    EventSlot<Session&>& changed() { return onChanged; }

private:
    void onFileChanged();
    void takeData(const Session& other);
    boost::property_tree::ptree toTree() const;

    Event<Session&> onChanged;
    std::vector<SessionUser> users;
    std::wstring sessionId;
    FileWatcher fileWatcher;
};

boost::filesystem::path sessionFilePath();

void createSessionSingleton();
void releaseSessionSingleton();
ptr<Session> getSessionSingleton();

} // namespace vld
