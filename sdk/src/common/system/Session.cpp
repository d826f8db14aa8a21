#include "common/system/Session.h"

#include "common/platform/AtomicFile.h"
#include "common/platform/ProcessMutex.h"
#include "common/platform/RegularFile.h"
#include "common/system/BoundedJson.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/Random48.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <chrono>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace vld {

namespace {

constexpr int lockAttempts = 20;
// How long an attempt waits for another holder: a hung holder costs an access
// this much before it goes on without the lock, instead of blocking it for ever.
constexpr std::chrono::milliseconds holderWait { 100 };

std::mutex singletonMutex;
ptr<Session> singleton;

// Why the file is accessed without "vld_session", or null when the lock is to
// be tried again. No lock may end or hang a run: a lock that another process
// holds past the wait or keeps open, whose folder another account made, or
// whose name (or its folder's) another account took with something else, is
// skipped; the file is replaced whole all the same, and at worst an update of
// another process is lost.
const char* reasonToGoOnWithout(ProcessMutex::Outcome outcome, bool lastAttempt)
{
    switch (outcome) {
    case ProcessMutex::Outcome::TimedOut:
        return "another process held it past the wait";
    case ProcessMutex::Outcome::Unprotected:
        return "its folder is not protected";
    case ProcessMutex::Outcome::Unusable:
        return "its lock file cannot be used";
    case ProcessMutex::Outcome::Existed:
        return lastAttempt ? "another process keeps it open" : nullptr;
    case ProcessMutex::Outcome::Failed:
        return "its lock file could not be opened";
    case ProcessMutex::Outcome::Owned:
        return nullptr;
    }
    return nullptr;
}

// Runs the operation while holding "vld_session"; each attempt opens the
// mutex anew and failed attempts back off a little longer each time.
template <class Operation> void withSessionLock(const void* owner, Operation operation)
{
    Random48 random(reinterpret_cast<std::uintptr_t>(owner) + static_cast<std::uint64_t>(std::time(nullptr)));
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        ProcessMutex mutex;
        const ProcessMutex::Outcome outcome = mutex.acquire(L"vld_session", ProcessMutex::Scope::Machine, holderWait);
        if (outcome == ProcessMutex::Outcome::Owned) {
            struct Release {
                ProcessMutex& mutex;
                ~Release() { mutex.release(); }
            } release { mutex };
            operation();
            return;
        }
        const int jitter = random.nextInt(5);
        std::this_thread::sleep_until(
            std::chrono::steady_clock::now() + std::chrono::milliseconds(attempt * (10 + jitter)));
        if (const char* reason = reasonToGoOnWithout(outcome, attempt + 1 == lockAttempts)) {
            logWarningLine("Session: going on without the mutex 'vld_session': ", reason);
            operation();
            return;
        }
    }
}

} // namespace

fs::path sessionFilePath()
{
    static const fs::path path = fs::path(PathLayout::get().dataFolder) / "session";
    return path;
}

ptr<Session> Session::parse(const pt::ptree& tree)
{
    ptr<Session> session(new Session);
    session->sessionId = fromUtf8(tree.get<std::string>("id"));
    if (const auto users = tree.get_child_optional("users")) {
        for (const auto& [key, user] : *users) {
            SessionUser parsed;
            parsed.email = fromUtf8(user.get<std::string>("email"));
            parsed.name = fromUtf8(user.get<std::string>("name"));
            parsed.id = fromUtf8(user.get<std::string>("id", ""));
            session->users.push_back(std::move(parsed));
        }
    }
    return session;
}

pt::ptree Session::toTree() const
{
    pt::ptree tree;
    tree.put("id", toUtf8(sessionId));
    pt::ptree list;
    for (const SessionUser& user : users) {
        pt::ptree entry;
        entry.put("email", toUtf8(user.email));
        entry.put("name", toUtf8(user.name));
        entry.put("id", toUtf8(user.id));
        list.push_back({ "", entry });
    }
    tree.add_child("users", list);
    return tree;
}

void Session::readFile(pt::ptree& tree) const
{
    withSessionLock(this, [&tree] {
        // A file that cannot be read parses as damaged.
        tree = readBoundedJson(readRegularFile(sessionFilePath()).value_or(""), sessionFilePath().string());
    });
}

void Session::save() const
{
    std::ostringstream text;
    pt::write_json(text, toTree(), true);
    const std::string bytes = text.str();
    withSessionLock(this, [&bytes] {
        const auto written = writeFileAtomically(sessionFilePath(), bytes);
        if (!written)
            throw std::runtime_error(toUtf8(written.error().toString()));
    });
}

void Session::takeData(const Session& other)
{
    if (&other != this) {
        sessionId = other.sessionId;
        users = other.users;
    }
}

void Session::load()
{
    boost::system::error_code error;
    if (!fs::exists(sessionFilePath(), error) || error)
        return;
    pt::ptree tree;
    try {
        readFile(tree);
        takeData(*parse(tree));
    } catch (const pt::ptree_error& broken) {
        // A damaged file must not stop the program: keep it for support and start logged out.
        logWarningLine("Could not read the session file, keeping it as session.bad: ", broken.what());
        fs::rename(sessionFilePath(), sessionFilePath().string() + ".bad", error);
        return;
    }
    onChanged.emit(*this);
    fileWatcher.changed().then(this, &Session::onFileChanged);
    fileWatcher.watch(sessionFilePath());
}

void Session::assign(const Session& other)
{
    takeData(other);
    save();
    onChanged.emit(*this);
}

// A full disk, a read-only data folder or a file that is not ours must not end
// the program: a failed request changes nothing either, and the next change
// writes the whole file again.
void Session::update(const Session& other)
{
    takeData(other);
    try {
        save();
    } catch (const std::exception& failure) {
        logWarningLine("Could not store the session: ", failure.what());
    }
    onChanged.emit(*this);
}

void Session::notifyChanged()
{
    onChanged.emit(*this);
}

// Another process changed the file: take its content without writing it back,
// or two running copies would rewrite the file after each other for ever.
// A reload that fails (lock not had, a file edited into invalid JSON) keeps
// the session as it is: the next change of the file tries again.
void Session::onFileChanged()
{
    boost::system::error_code error;
    if (!fs::exists(sessionFilePath(), error) || error)
        return;
    try {
        pt::ptree tree;
        readFile(tree);
        const ptr<Session> stored = parse(tree);
        if (stored->sessionId == sessionId && stored->users == users)
            return;
        takeData(*stored);
        onChanged.emit(*this);
    } catch (const std::exception& exception) {
        logWarningLine("Could not reload the session file: ", exception.what());
    }
}

void Session::clear()
{
    boost::system::error_code ignored;
    fs::remove(sessionFilePath(), ignored);
    if (ptr<Session> session = getSessionSingleton()) {
        const Session empty;
        session->update(empty);
    }
}

void createSessionSingleton()
{
    ptr<Session> session(new Session);
    session->load();
    std::lock_guard lock(singletonMutex);
    singleton = session;
}

void releaseSessionSingleton()
{
    std::lock_guard lock(singletonMutex);
    singleton.reset();
}

ptr<Session> getSessionSingleton()
{
    std::lock_guard lock(singletonMutex);
    return singleton;
}

} // namespace vld
