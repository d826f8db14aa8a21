#include "common/platform/ProcessMutex.h"

#include "common/platform/RuntimeFolders.h"
#include "common/platform/SystemErrorText.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"
#include "linux/platform/OpenOrCreate.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vld {

// One lock file per name, with two one-byte ranges locked through open file
// descriptions (OFD locks: owned by the handle, not the process, and gone
// when the handle closes or its process dies):
// - existence: every handle holds a shared lock, so an exclusive lock on it
//   succeeds only for a handle that is alone;
// - ownership: the owner holds an exclusive lock.
namespace {

constexpr off_t existenceByte = 0;
constexpr off_t ownershipByte = 1;

bool setLock(int descriptor, short type, off_t byte, bool wait)
{
    struct flock lock { };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    for (;;) {
        if (::fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Waits for the lock, at most until the deadline when there is one.
bool waitForLock(
    int descriptor, short type, off_t byte, const std::optional<std::chrono::steady_clock::time_point>& deadline)
{
    if (!deadline)
        return setLock(descriptor, type, byte, true);
    for (;;) {
        if (setLock(descriptor, type, byte, false))
            return true;
        if ((errno != EAGAIN && errno != EACCES) || std::chrono::steady_clock::now() >= *deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool isUsableName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".."
        && name.find_first_of(std::wstring(L"/\0", 2)) == std::wstring::npos;
}

// Callers retry many times (the session twenty times per access), and what
// stands at a lock file's name seldom changes: once per process tells it all.
template <typename... Parts> void warnOnce(const Parts&... parts)
{
    static std::mutex guard;
    static std::set<std::wstring> reported;
    const std::wstring line = detail::joinLogPieces(parts...);
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (!reported.insert(line).second)
            return;
    }
    logWarning(line.c_str());
}

// The lock file, opened for reading and writing (write locks need both), or -1
// with a logged warning and what came of it in failure.
int openLockFile(const std::wstring& name, ProcessMutex::Scope scope, ProcessMutex::Outcome& failure)
{
    failure = ProcessMutex::Outcome::Failed;
    if (!isUsableName(name)) {
        logWarningLine(L"Unusable mutex name '", name, L"'");
        return -1;
    }
    const bool shared = scope == ProcessMutex::Scope::Machine;
    const auto folder = shared ? sharedLockFolder() : privateRuntimeFolder();
    if (!folder) {
        if (shared && isUnprotectedFolder(folder.error()))
            failure = ProcessMutex::Outcome::Unprotected;
        warnOnce(folder.error().toString());
        return -1;
    }
    const boost::filesystem::path path = folder.value() / toUtf8(name);
    const mode_t mode = shared ? 0666 : 0600;
    // Another user's lock file in the sticky shared folder must be opened
    // without O_CREAT; non-blocking, so that a FIFO planted under the name
    // cannot hang us.
    const int descriptor = openOrCreate(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    if (descriptor < 0) {
        // Only a name that stays taken by something else is unusable; a full
        // disk or a name made and removed under our hands is worth a retry.
        if (errno != ENOSPC && errno != EAGAIN && errno != EMFILE && errno != ENFILE)
            failure = ProcessMutex::Outcome::Unusable;
        warnOnce(L"Cannot open lock file '", path, L"': ", lastErrorText());
        return -1;
    }
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        failure = ProcessMutex::Outcome::Unusable;
        warnOnce(L"Lock file '", path, L"' is not a regular file");
        ::close(descriptor);
        return -1;
    }
    // Other users must be able to open a shared lock file for writing too, whatever our umask.
    if (status.st_uid == ::geteuid() && (status.st_mode & 0777) != mode)
        ::fchmod(descriptor, mode);
    return descriptor;
}

} // namespace

ProcessMutex::~ProcessMutex()
{
    closeHandle();
}

bool ProcessMutex::acquire(const std::wstring& name, Scope scope)
{
    const Outcome outcome = acquireWaiting(name, scope, std::nullopt);
    return outcome != Outcome::Existed && outcome != Outcome::TimedOut;
}

ProcessMutex::Outcome ProcessMutex::acquire(const std::wstring& name, Scope scope, std::chrono::milliseconds maxWait)
{
    return acquireWaiting(name, scope, maxWait);
}

ProcessMutex::Outcome ProcessMutex::acquireWaiting(
    const std::wstring& name, Scope scope, std::optional<std::chrono::milliseconds> maxWait)
{
    closeHandle();
    Outcome failure = Outcome::Failed;
    const int file = openLockFile(name, scope, failure);
    if (file < 0)
        return failure;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (maxWait)
        deadline = std::chrono::steady_clock::now() + *maxWait;

    if (setLock(file, F_WRLCK, existenceByte, false)) {
        // Nobody else holds a handle: take ownership, then let others see that the name exists.
        // Ownership is never held without a handle, unless someone locked the byte by hand.
        if (!waitForLock(file, F_WRLCK, ownershipByte, deadline)) {
            ::close(file);
            return Outcome::TimedOut;
        }
        setLock(file, F_RDLCK, existenceByte, false);
        descriptor = file;
        return Outcome::Owned;
    }
    if (errno != EAGAIN && errno != EACCES) {
        logWarningLine(L"Cannot lock mutex '", name, L"': ", lastErrorText());
        ::close(file);
        return Outcome::Failed;
    }
    // Another handle exists. Join it (waiting out a first holder that is still taking
    // ownership), wait while its holder owns the mutex, give it back, and let go.
    const bool letGo
        = waitForLock(file, F_RDLCK, existenceByte, deadline) && waitForLock(file, F_WRLCK, ownershipByte, deadline);
    if (letGo)
        setLock(file, F_UNLCK, ownershipByte, false);
    ::close(file);
    return letGo ? Outcome::Existed : Outcome::TimedOut;
}

void ProcessMutex::release()
{
    if (descriptor >= 0)
        setLock(descriptor, F_UNLCK, ownershipByte, false);
}

void ProcessMutex::closeHandle()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

Error ProcessMutex::getError() const
{
    return error ? *error : Error(L"");
}

} // namespace vld
