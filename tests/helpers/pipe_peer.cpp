// The second process of the pipe tests.
//   pipe_peer send <name> <message>...  opens the write end and queues the messages
//   pipe_peer raw <name> <hex>...       connects a bare socket and writes each hex
//                                       chunk separately, so frames arrive in pieces
// Both then wait until standard input ends, so the test decides when the peer goes.

#include "common/system/NamedPipe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void waitForEndOfInput()
{
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
}

// The test's server end may still be on its way up; retry for a while.
int sendMessages(const std::wstring& name, int count, char** messages)
{
    vld::NamedPipe pipe;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        pipe.open(name, vld::NamedPipeMode::Write);
        while (pipe.getState() == vld::NamedPipeState::Connecting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (pipe.getState() == vld::NamedPipeState::Open)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < count; ++i)
        pipe.write(messages[i]);
    waitForEndOfInput();
    pipe.close();
    return 0;
}

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

int sendRawChunks(const std::string& name, int count, char** chunks)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/vostrelind/" + name;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    bool connected = false;
    for (int attempt = 0; attempt < 1000 && !connected; ++attempt) {
        connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!connected)
        return 2;
    for (int i = 0; i < count; ++i) {
        const std::string bytes = fromHex(chunks[i]);
        if (::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            return 3;
        // Gives the reader the chance to see each piece on its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    waitForEndOfInput();
    ::close(socket);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    const std::string command = argv[1];
    const std::string name = argv[2];
    if (command == "send")
        return sendMessages(std::wstring(name.begin(), name.end()), argc - 3, argv + 3);
    if (command == "raw")
        return sendRawChunks(name, argc - 3, argv + 3);
    return 1;
}
