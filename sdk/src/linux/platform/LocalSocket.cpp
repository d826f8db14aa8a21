/*
 * Implements the local socket as a Unix domain stream socket whose file sits in a per-user private
 * folder, and lets a client be pointed at another folder through setServerFolder. A server calls
 * listen and then acceptPeer for each client, while a client calls connect; both then use send and
 * receive on the one connection. Each blocking step polls the connection together with an eventfd,
 * so a cancel from another thread ends any current or later wait with ECANCELED. Failures store an
 * errno in error and return false or -1.
 */
#include "common/platform/LocalSocket.h"

#include "common/platform/RuntimeFolders.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vld {

namespace {

// The folder that holds the socket files: private to this user, so that the
// socket files need no protection of their own. Why it was refused goes to
// the log; the socket only carries an errno.
bool privateSocketFolder(std::string& folder, int& error)
{
    const Result<boost::filesystem::path> checked = privateRuntimeFolder();
    if (!checked.ok()) {
        logWarningLine(L"No folder for local sockets: ", checked.error().toString());
        error = EACCES;
        return false;
    }
    folder = checked.value().string();
    return true;
}

// The mutex guards the override because setServerFolder may run on a different thread from the
// connects that read it; an empty override means the private folder.
std::mutex serverFolderMutex;
std::string serverFolderOverride;

// Someone else's folder: it must be a real folder, not a link to elsewhere.
bool serverFolder(std::string& folder, int& error)
{
    {
        std::lock_guard lock(serverFolderMutex);
        folder = serverFolderOverride;
    }
    if (folder.empty())
        return privateSocketFolder(folder, error);
    // lstat, not stat, so a link standing at the folder's path is seen as a link and refused with
    // ENOTDIR rather than followed.
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = ENOTDIR;
        return false;
    }
    return true;
}

enum class Side { Listening, Connecting };

// A pipe name is one file name inside the private folder: names come from
// command lines, so they must not be able to point anywhere else.
bool socketAddress(const std::wstring& name, Side side, sockaddr_un& address, std::string& path, int& error)
{
    // The checks run on the UTF-8 bytes, as those are what land in the path; a name such as a/b or
    // .. is refused with EINVAL.
    const std::string bytes = toUtf8(name);
    if (bytes.empty() || bytes == "." || bytes == ".." || bytes.find('/') != std::string::npos
        || bytes.find('\0') != std::string::npos) {
        error = EINVAL;
        return false;
    }
    std::string folder;
    // Listening always uses the private folder; connecting uses the override when one is set.
    if (!(side == Side::Listening ? privateSocketFolder(folder, error) : serverFolder(folder, error)))
        return false;
    path = folder + "/" + bytes;
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating zero, so a path exactly as long as sun_path
    // is already too long; with Linux's 108 bytes, at most 107 characters fit.
    if (path.size() >= sizeof address.sun_path) {
        error = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

} // namespace

LocalSocket::LocalSocket()
{
    // Without this event the socket could not be cancelled, so construction throws instead of
    // going on.
    cancelEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelEvent < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

LocalSocket::~LocalSocket()
{
    stopListening();
    closeDescriptor(connection);
    closeDescriptor(cancelEvent);
}

std::uint32_t LocalSocket::ownUserId()
{
    return geteuid();
}

void LocalSocket::setServerFolder(const std::string& folder)
{
    std::lock_guard lock(serverFolderMutex);
    serverFolderOverride = folder;
}

bool LocalSocket::fail(int code)
{
    error = code;
    return false;
}

bool LocalSocket::listen(const std::wstring& name)
{
    sockaddr_un address;
    std::string path;
    if (!socketAddress(name, Side::Listening, address, path, error))
        return false;
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return fail(errno);
    // A socket file left by a process that died before removing it would block the name forever.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
        ::unlink(path.c_str());
    // socketPath is set only after bind succeeds, so a failed bind leaves no path for
    // stopListening to remove.
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int code = errno;
        closeDescriptor(listener);
        return fail(code);
    }
    socketPath = path;
    // The backlog holds 8 pending connections; on failure stopListening closes the listener and
    // removes the file just bound.
    if (::listen(listener, 8) != 0) {
        const int code = errno;
        stopListening();
        return fail(code);
    }
    return true;
}

bool LocalSocket::acceptPeer()
{
    if (listener < 0)
        return fail(EBADF);
    // Any earlier peer is closed, as the object holds one connection at a time.
    closeDescriptor(connection);
    for (;;) {
        if (!waitFor(listener, POLLIN))
            return false;
        connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            return readPeerCredentials();
        // These three codes restart the wait instead of failing; ECONNABORTED is a client that
        // left before it was accepted.
        if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)
            return fail(errno);
    }
}

void LocalSocket::dropPeer()
{
    closeDescriptor(connection);
}

void LocalSocket::stopListening()
{
    closeDescriptor(listener);
    if (!socketPath.empty())
        ::unlink(socketPath.c_str());
    socketPath.clear();
}

bool LocalSocket::connect(const std::wstring& name)
{
    sockaddr_un address;
    std::string path;
    if (!socketAddress(name, Side::Connecting, address, path, error))
        return false;
    closeDescriptor(connection);
    connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return fail(errno);
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int code = errno;
        closeDescriptor(connection);
        return fail(code);
    }
    return readPeerCredentials();
}

bool LocalSocket::readPeerCredentials()
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    // SO_PEERCRED gives the process, user and group of the other end; a connection whose
    // credentials cannot be read is closed, not kept.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        const int code = errno;
        closeDescriptor(connection);
        return fail(code);
    }
    peerCredentials = {credentials.pid, credentials.uid, credentials.gid};
    return true;
}

bool LocalSocket::waitFor(int descriptor, short events)
{
    // The poll has no timeout and watches the cancel event beside the descriptor, so only
    // readiness, a failure or a cancel ends the wait.
    pollfd watched[2] = {{descriptor, events, 0}, {cancelEvent, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) >= 0)
            break;
        if (errno != EINTR)
            return fail(errno);
    }
    // A cancel wins even when the descriptor became ready in the same poll.
    if (watched[1].revents != 0)
        return fail(ECANCELED);
    return true;
}

std::ptrdiff_t LocalSocket::receive(void* buffer, std::size_t size)
{
    if (connection < 0) {
        error = EBADF;
        return -1;
    }
    for (;;) {
        if (!waitFor(connection, POLLIN))
            return -1;
        // MSG_DONTWAIT keeps a spurious readiness from blocking, and EAGAIN loops back to the
        // poll; a return of 0 means the peer closed.
        const ssize_t received = ::recv(connection, buffer, size, MSG_DONTWAIT);
        if (received >= 0)
            return received;
        if (errno != EINTR && errno != EAGAIN) {
            error = errno;
            return -1;
        }
    }
}

std::ptrdiff_t LocalSocket::send(const void* bytes, std::size_t size)
{
    if (connection < 0) {
        error = EBADF;
        return -1;
    }
    for (;;) {
        if (!waitFor(connection, POLLOUT))
            return -1;
        // MSG_NOSIGNAL: a vanished reader is a failed send, not a SIGPIPE for the whole process.
        const ssize_t sent = ::send(connection, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return sent;
        if (errno != EINTR && errno != EAGAIN) {
            error = errno;
            return -1;
        }
    }
}

void LocalSocket::cancel()
{
    const std::uint64_t one = 1;
    // The counter is never read back, so the event stays signalled for every later wait.
    [[maybe_unused]] const ssize_t written = ::write(cancelEvent, &one, sizeof one);
}

} // namespace vld
