#pragma once
// One direction of a local named pipe between two processes of the program,
// with a thread of its own and a queue of whole messages. The owner never
// blocks on the pipe: it queues messages with write(), collects received ones
// with read() and polls getState(); the pipe's thread connects, moves the bytes
// and frames them. Two pipes, one per direction, make a duplex channel.
//
// A message on the wire is its length (unsigned 32-bit, little-endian)
// followed by its bytes, unchanged; messages follow each other without gaps.

#include "common/platform/LocalSocket.h"

#include <boost/thread/thread.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vld {

enum class NamedPipeMode : std::uint32_t { None = 0, Read = 1, Write = 2 };

enum class NamedPipeState : std::uint32_t { Connecting = 0, Open = 1, Closed = 2 };

// Larger announced lengths close the pipe instead of being allocated.
inline constexpr std::uint32_t defaultMaximumPipeMessageSize = 16 * 1024 * 1024;

class NamedPipe {
public:
    NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;
    ~NamedPipe();

    // The server end: waits on its own thread for one peer. Returns at once.
    void create(const std::wstring& name, NamedPipeMode mode);
    // The client end: connects on its own thread, without waiting for a server.
    void open(const std::wstring& name, NamedPipeMode mode);
    // Never hangs, also while the thread is blocked connecting, reading or writing.
    // Keeps the queue and the error text.
    void close();

    NamedPipeState getState() const { return state.load(); }
    std::wstring getError() const;

    // Write end only; elsewhere the message is dropped. Queued messages wait
    // while connecting and are never sent after closing.
    void write(std::string message);
    // Read end only: moves out the oldest received message.
    bool read(std::string& message);

    // Set before create() or open(); they apply to the next connection.
    void setMaximumMessageSize(std::uint32_t bytes);
    // Peers of any other user are refused; by default only our own user is accepted.
    void setPeerUserId(std::uint32_t userId);
    // Decides alone, in place of the user test, which peers are accepted; called on the pipe's thread.
    void setPeerCheck(std::function<bool(const PeerCredentials&)> check);
    // Who is connected, once the pipe is open; the command channel checks the process.
    std::optional<PeerCredentials> getPeer() const;

private:
    void start(const std::wstring& name, NamedPipeMode mode, bool server);
    void stopThread();
    void threadMain(bool server, bool listening);
    bool connect(bool server, bool listening);
    bool acceptAllowedPeer();
    bool isAllowedPeer(const PeerCredentials& credentials);
    void failConnect(const std::wstring& prefix, int errorCode);
    void readLoop();
    void writeLoop();
    bool receiveExactly(char* buffer, std::size_t size);
    bool sendExactly(const char* bytes, std::size_t size);

    NamedPipeMode mode = NamedPipeMode::None;
    std::wstring name;
    std::wstring error;
    std::deque<std::string> messages;
    mutable std::mutex mutex;
    std::condition_variable queueChanged;
    boost::thread thread;
    std::atomic<NamedPipeState> state{NamedPipeState::Closed};
    std::unique_ptr<LocalSocket> socket;
    std::optional<PeerCredentials> peer;
    std::uint32_t maximumMessageSize = defaultMaximumPipeMessageSize;
    std::uint32_t peerUserId;
    std::function<bool(const PeerCredentials&)> peerCheck;
};

} // namespace vld
