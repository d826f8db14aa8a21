/*
 * Runs one end of a framed local-socket pipe on a thread of its own. create() and open() both go
 * through start(), which stops any earlier thread, resets the state, binds the name for a server
 * and starts threadMain. That thread connects, checks the peer's credentials, marks the pipe Open
 * and then runs readLoop or writeLoop until the state leaves Open or the socket fails. The queue,
 * name, peer and error text are shared with the owner under the mutex. close() sets Closed,
 * cancels the socket and joins the thread.
 */
#include "common/system/NamedPipe.h"

#include "common/platform/SystemErrorText.h"
#include "common/system/Log.h"

#include <cerrno>
#include <chrono>

namespace vld {

namespace {

constexpr auto idleSleep = std::chrono::milliseconds(100);

// Writes the low byte first: 260 (0x104) becomes the bytes 04 01 00 00, the little-endian order of
// the wire header.
void encodeLength(std::uint32_t length, char* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

// The inverse of encodeLength. Each byte passes through unsigned char first, so that a byte above
// 0x7F is not sign-extended into the higher bits.
std::uint32_t decodeLength(const char* bytes)
{
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return length;
}

} // namespace

// Until setPeerUserId or setPeerCheck changes the rule, only peers of the same user as this
// process are accepted.
NamedPipe::NamedPipe()
    : peerUserId(LocalSocket::ownUserId())
{
}

NamedPipe::~NamedPipe()
{
    close();
}

void NamedPipe::create(const std::wstring& pipeName, NamedPipeMode pipeMode)
{
    start(pipeName, pipeMode, true);
}

void NamedPipe::open(const std::wstring& pipeName, NamedPipeMode pipeMode)
{
    start(pipeName, pipeMode, false);
}

void NamedPipe::start(const std::wstring& pipeName, NamedPipeMode pipeMode, bool server)
{
    // The earlier thread is joined before any field it uses is replaced, so restarting a pipe
    // drops its old connection first.
    stopThread();
    mode = NamedPipeMode::None;
    state = NamedPipeState::Closed;
    {
        // Other methods read name and peer under the mutex, so they are changed under it too.
        std::lock_guard lock(mutex);
        name = pipeName;
        peer.reset();
    }
    mode = pipeMode;
    socket = std::make_unique<LocalSocket>();
    // Connecting is set before the thread exists: after connecting, the thread treats any other
    // state as a close() that came first.
    state = NamedPipeState::Connecting;
    // Bound before create() returns, so that a peer started right afterwards finds the name.
    const bool listening = server && (mode == NamedPipeMode::Read || mode == NamedPipeMode::Write)
        && socket->listen(pipeName);
    // listening is false for a client, for a bad mode and for a failed bind; connect() tells these
    // cases apart by server.
    thread = boost::thread([this, server, listening] { threadMain(server, listening); });
}

void NamedPipe::close()
{
    stopThread();
    mode = NamedPipeMode::None;
    state = NamedPipeState::Closed;
}

// Closed is set first, so the loops and the connect path see the stop. cancel() is meant to wake a
// blocked socket call, and the socket is destroyed only after the thread that uses it has ended.
void NamedPipe::stopThread()
{
    {
        std::lock_guard lock(mutex);
        state = NamedPipeState::Closed;
    }
    queueChanged.notify_all();
    if (socket)
        socket->cancel();
    if (thread.joinable())
        thread.join();
    socket.reset();
}

std::wstring NamedPipe::getError() const
{
    std::lock_guard lock(mutex);
    return error;
}

void NamedPipe::write(std::string message)
{
    if (mode != NamedPipeMode::Write)
        return;
    {
        std::lock_guard lock(mutex);
        // Messages queued while the pipe is still connecting stay in the queue until the write
        // loop takes them.
        messages.push_back(std::move(message));
    }
    queueChanged.notify_all();
}

bool NamedPipe::read(std::string& message)
{
    if (mode != NamedPipeMode::Read)
        return false;
    // Moved out under the lock, because the read loop appends to the same queue on the pipe's
    // thread.
    std::lock_guard lock(mutex);
    if (messages.empty())
        return false;
    message = std::move(messages.front());
    messages.pop_front();
    return true;
}

void NamedPipe::setMaximumMessageSize(std::uint32_t bytes)
{
    maximumMessageSize = bytes;
}

void NamedPipe::setPeerUserId(std::uint32_t userId)
{
    peerUserId = userId;
}

void NamedPipe::setPeerCheck(std::function<bool(const PeerCredentials&)> check)
{
    peerCheck = std::move(check);
}

std::optional<PeerCredentials> NamedPipe::getPeer() const
{
    std::lock_guard lock(mutex);
    return peer;
}

void NamedPipe::threadMain(bool server, bool listening)
{
    // A mode other than Read or Write ends the thread with an error text before any connection is
    // tried.
    if (mode != NamedPipeMode::Read && mode != NamedPipeMode::Write) {
        {
            std::lock_guard lock(mutex);
            state = NamedPipeState::Closed;
            error = L"Invalid pipe mode";
        }
        logWarningLine(L"Invalid pipe mode");
        return;
    }
    if (!connect(server, listening))
        return;
    {
        std::unique_lock lock(mutex);
        // close() may have run while connect() was blocked. The pipe is then not opened, and only
        // an info line is logged.
        if (state != NamedPipeState::Connecting) {
            const std::wstring pipeName = name;
            lock.unlock();
            logInfoLine(L"Aborted opening pipe '", pipeName, L"'");
            return;
        }
        peer = socket->peer();
        state = NamedPipeState::Open;
    }
    if (mode == NamedPipeMode::Read)
        readLoop();
    else
        writeLoop();
    // Reached when a loop ends on a failed receive, an oversize length or a state other than Open.
    state = NamedPipeState::Closed;
}

bool NamedPipe::connect(bool server, bool listening)
{
    // Server: fails if the bind failed, else waits for an allowed peer. Client: connects by name
    // and drops a peer of a refused user, reporting EPERM.
    if (server) {
        if (!listening) {
            failConnect(L"Could not create named pipe. Error: '", socket->lastError());
            return false;
        }
        const bool accepted = acceptAllowedPeer();
        // Called whether or not a peer was accepted, before the result is examined.
        socket->stopListening();
        if (!accepted) {
            failConnect(L"Could not connect named pipe. Error: '", socket->lastError());
            return false;
        }
        return true;
    }
    if (!socket->connect(name)) {
        failConnect(L"Could not open named pipe. Error: '", socket->lastError());
        return false;
    }
    if (!isAllowedPeer(socket->peer())) {
        socket->dropPeer();
        failConnect(L"Could not open named pipe. Error: '", EPERM);
        return false;
    }
    return true;
}

// A peer of another user is turned away and the server keeps waiting, so that
// a stranger who connects first cannot take the place of the expected peer.
bool NamedPipe::acceptAllowedPeer()
{
    for (;;) {
        if (!socket->acceptPeer())
            return false;
        if (isAllowedPeer(socket->peer()))
            return true;
        socket->dropPeer();
    }
}

bool NamedPipe::isAllowedPeer(const PeerCredentials& credentials)
{
    // A set peerCheck replaces the user-id comparison entirely. The name is copied under the lock
    // only for the warning.
    if (peerCheck ? peerCheck(credentials) : credentials.userId == peerUserId)
        return true;
    std::wstring pipeName;
    {
        std::lock_guard lock(mutex);
        pipeName = name;
    }
    logWarningLine(L"Refused a peer of pipe '", pipeName, L"': user ", credentials.userId, L", process ",
                   credentials.processId);
    return false;
}

void NamedPipe::failConnect(const std::wstring& prefix, int errorCode)
{
    const std::wstring message = prefix + systemErrorText(errorCode) + L"'";
    std::unique_lock lock(mutex);
    const std::wstring pipeName = name;
    // Closed here means close() ran first. The failure is then logged as an abort and the error
    // text is left as it was.
    if (state == NamedPipeState::Closed) {
        lock.unlock();
        logInfoLine(L"Aborted opening pipe '", pipeName, L"'");
        return;
    }
    state = NamedPipeState::Closed;
    error = message;
    lock.unlock();
    logWarningLine(message);
}

void NamedPipe::readLoop()
{
    std::string message;
    char header[4];
    // Each message is a 4-byte header, then a length check before anything is allocated, then
    // exactly that many bytes. A length of 0 queues an empty message.
    while (state == NamedPipeState::Open) {
        if (!receiveExactly(header, sizeof header))
            return;
        const std::uint32_t length = decodeLength(header);
        if (length > maximumMessageSize) {
            std::wstring pipeName;
            {
                std::lock_guard lock(mutex);
                pipeName = name;
            }
            logWarningLine(L"Closing pipe '", pipeName, L"': announced message of ", length, L" bytes exceeds ",
                           maximumMessageSize);
            return;
        }
        message.resize(length);
        if (!receiveExactly(message.data(), length))
            return;
        std::lock_guard lock(mutex);
        messages.push_back(std::move(message));
        // Gives the moved-from string a known empty state before it is resized again.
        message.clear();
    }
}

void NamedPipe::writeLoop()
{
    while (state == NamedPipeState::Open) {
        std::string message;
        {
            std::unique_lock lock(mutex);
            if (messages.empty()) {
                // Waits at most idleSleep (100 ms), then tests the state again, so the loop also
                // ends when it gets no notification.
                queueChanged.wait_for(lock, idleSleep);
                continue;
            }
            message = std::move(messages.front());
            messages.pop_front();
        }
        char header[4];
        // The same header layout that readLoop decodes.
        encodeLength(static_cast<std::uint32_t>(message.size()), header);
        // A failed send abandons this message only; the owner learns of a lost
        // peer from the read end of the pair.
        if (sendExactly(header, sizeof header))
            sendExactly(message.data(), message.size());
    }
}

bool NamedPipe::receiveExactly(char* buffer, std::size_t size)
{
    std::size_t received = 0;
    // Loops because a receive may return fewer bytes than asked. A count of 0 (the peer closed), a
    // negative count or a state other than Open ends the read.
    while (received < size) {
        if (state != NamedPipeState::Open)
            return false;
        const std::ptrdiff_t count = socket->receive(buffer + received, size - received);
        if (count <= 0)
            return false;
        received += static_cast<std::size_t>(count);
    }
    return true;
}

bool NamedPipe::sendExactly(const char* bytes, std::size_t size)
{
    std::size_t sent = 0;
    // Unlike receiving, a count of 0 is accepted and the send is tried again. Only a negative
    // count or a state other than Open stops it.
    while (sent < size) {
        if (state != NamedPipeState::Open)
            return false;
        const std::ptrdiff_t count = socket->send(bytes + sent, size - sent);
        if (count < 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace vld
