#pragma once
// One end of a local stream connection between two processes of the program,
// found by a name in the user's private runtime folder. Every blocking call
// can be cancelled from another thread; the cancellation sticks, so a call
// that starts after it returns at once as well.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vld {

// Who is on the other end, as the kernel reports it (not as the peer claims).
struct PeerCredentials {
    std::int32_t processId = 0;
    std::uint32_t userId = 0;
    std::uint32_t groupId = 0;
};

class LocalSocket {
public:
    // Throws std::system_error when the cancellation event cannot be made.
    LocalSocket();
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;
    ~LocalSocket();

    // The effective user of this process: the peer a pipe accepts by default.
    static std::uint32_t ownUserId();
    // Where connect() looks for servers from now on, in place of our own
    // private folder: the elevated command client connects back into its
    // parent's folder, which belongs to another user. What makes that safe is
    // the check of the peer's credentials, never the folder.
    static void setServerFolder(const std::string& folder);

    // Server side: makes the socket file for the name and listens on it.
    bool listen(const std::wstring& name);
    // Server side: waits for the next peer; its credentials are then in peer().
    bool acceptPeer();
    // Server side: hangs up on the accepted peer, to accept another one.
    void dropPeer();
    // Server side: stops listening and removes the socket file.
    void stopListening();

    // Client side: connects to a listening server; fails at once when there is none.
    bool connect(const std::wstring& name);

    // Bytes moved, 0 at the end of the stream, -1 on failure or cancellation.
    std::ptrdiff_t receive(void* buffer, std::size_t size);
    std::ptrdiff_t send(const void* bytes, std::size_t size);

    const PeerCredentials& peer() const { return peerCredentials; }
    // The errno of the last failure; ECANCELED after cancel().
    int lastError() const { return error; }

    // Safe from any thread while another thread is blocked in this socket.
    void cancel();

private:
    bool fail(int code);
    bool waitFor(int descriptor, short events);
    bool readPeerCredentials();

    int cancelEvent = -1;
    int listener = -1;
    int connection = -1;
    std::string socketPath;
    PeerCredentials peerCredentials;
    int error = 0;
};

} // namespace vld
