/*
 * Serves HTTP/1.1 on a loopback port from one background thread. The thread accepts connections
 * one at a time, reads one request from each, records it, and answers with the next scripted
 * reply, the handler's reply or a 404. The mutex guards the script, the recorded requests and the
 * hold flags, which tests change from their own threads. heldChanged wakes both the serving thread
 * and waiting tests. The destructor writes a byte to the stop pipe, which ends the accept loop,
 * delays and stalls before the thread is joined.
 */
#include "support/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace vld::test {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool sendAll(int socket, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL stops a client that has closed its end from raising SIGPIPE; the send fails
        // instead and the reply is abandoned.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The header block, and the body that its "Content-Length" announces.
std::optional<RecordedRequest> readRequest(int socket)
{
    std::string buffer;
    char chunk[4096];
    // Bytes of the body can arrive in the same chunks as the headers. A connection that closes
    // before the blank line gives no request.
    while (buffer.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    RecordedRequest request;
    std::size_t lineEnd = buffer.find("\r\n");
    const std::string requestLine = buffer.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::size_t position = lineEnd + 2;
    while (true) {
        lineEnd = buffer.find("\r\n", position);
        // An empty line at position marks the end of the header block.
        if (lineEnd == position || lineEnd == std::string::npos)
            break;
        const std::string line = buffer.substr(position, lineEnd - position);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            // Only spaces after the colon are skipped, and a repeated header name keeps its last
            // value.
            std::size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ')
                ++valueStart;
            request.headers[lowerCase(line.substr(0, colon))] = line.substr(valueStart);
        }
        position = lineEnd + 2;
    }
    const std::size_t bodyStart = buffer.find("\r\n\r\n") + 4;
    // A missing or unparsable length gives 0, so no body is awaited. Example: with
    // "Content-Length: 5" and 2 body bytes buffered, the loop receives until 5 are present, and
    // any bytes beyond those 5 are dropped.
    const std::size_t bodySize = std::strtoul(request.header("content-length").c_str(), nullptr, 10);
    while (buffer.size() - bodyStart < bodySize) {
        const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    request.body = buffer.substr(bodyStart, bodySize);
    return request;
}

} // namespace

std::string RecordedRequest::header(const std::string& lowerCaseName) const
{
    const auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

ScriptedHttpServer::ScriptedHttpServer(Handler handler)
    : handler(std::move(handler))
{
    if (::pipe(stopPipe) != 0)
        throw std::runtime_error("pipe failed");
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listeningPort = ntohs(address.sin_port);
    thread = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    {
        std::lock_guard lock(mutex);
        // stopping is set under the mutex, so a serving thread woken in waitWhileHeld sees it and
        // drops the held reply.
        stopping = true;
    }
    heldChanged.notify_all();
    const char stop = 1;
    (void)::write(stopPipe[1], &stop, 1);
    thread.join();
    ::close(listener);
    ::close(stopPipe[0]);
    ::close(stopPipe[1]);
}

void ScriptedHttpServer::script(std::vector<ScriptedReply> replies)
{
    std::lock_guard lock(mutex);
    for (auto& reply : replies)
        scripted.push_back(std::move(reply));
}

std::string ScriptedHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(listeningPort) + "/";
}

std::vector<RecordedRequest> ScriptedHttpServer::requests() const
{
    std::lock_guard lock(mutex);
    return recorded;
}

void ScriptedHttpServer::hold(const std::string& target)
{
    std::lock_guard lock(mutex);
    heldTargets.insert(target);
}

bool ScriptedHttpServer::waitForHeldRequest(std::chrono::milliseconds patience) const
{
    std::unique_lock lock(mutex);
    // Returns true at once if a held request came earlier, because heldRequestCame is never reset.
    return heldChanged.wait_for(lock, patience, [this] { return heldRequestCame; });
}

void ScriptedHttpServer::releaseHeld()
{
    {
        std::lock_guard lock(mutex);
        // heldReleased is never reset, so held requests arriving after this point are answered
        // without waiting.
        heldReleased = true;
    }
    heldChanged.notify_all();
}

bool ScriptedHttpServer::waitWhileHeld(const std::string& target)
{
    std::unique_lock lock(mutex);
    if (heldTargets.count(target) == 0)
        return true;
    heldRequestCame = true;
    heldChanged.notify_all();
    heldChanged.wait(lock, [this] { return heldReleased || stopping; });
    return !stopping;
}

bool ScriptedHttpServer::waitOrStop(std::chrono::milliseconds delay) const
{
    pollfd stop { stopPipe[0], POLLIN, 0 };
    // poll returns 0 only when the full delay passes. A readable stop pipe or an error gives
    // false, and the reply is abandoned.
    return ::poll(&stop, 1, static_cast<int>(delay.count())) == 0;
}

void ScriptedHttpServer::waitForClientToClose(int connection) const
{
    char chunk[4096];
    for (;;) {
        pollfd fds[2] = { { connection, POLLIN, 0 }, { stopPipe[0], POLLIN, 0 } };
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[1].revents & POLLIN))
            return;
        // Anything the client sends is read and dropped; only end of file or an error ends the
        // wait.
        if (::recv(connection, chunk, sizeof chunk, 0) <= 0)
            return;
    }
}

void ScriptedHttpServer::serve()
{
    for (;;) {
        pollfd fds[2] = { { listener, POLLIN, 0 }, { stopPipe[0], POLLIN, 0 } };
        // A test that changes the process's ids interrupts the waits of every thread.
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[1].revents & POLLIN))
            return;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Because answering happens on this thread, a held, delayed or stalled reply leaves later
        // connections waiting in the listen backlog.
        answer(connection);
        ::close(connection);
    }
}

ScriptedReply ScriptedHttpServer::replyFor(const RecordedRequest& request)
{
    {
        std::lock_guard lock(mutex);
        recorded.push_back(request);
        if (!scripted.empty()) {
            ScriptedReply reply = std::move(scripted.front());
            scripted.pop_front();
            return reply;
        }
    }
    // The request is recorded before the handler runs, and the handler is called outside the lock.
    if (handler)
        return handler(request);
    return ScriptedReply { "HTTP/1.1 404 Not Found", {}, "not found" };
}

// One request per connection: every reply closes it, which keeps cut bodies
// and delays independent of each other.
void ScriptedHttpServer::answer(int connection)
{
    const auto request = readRequest(connection);
    if (!request)
        return;
    const ScriptedReply reply = replyFor(*request);
    // The reply is chosen before the hold, so holding delays the reply without changing which
    // reply a request gets.
    if (!waitWhileHeld(request->target))
        return;
    if (reply.delay.count() > 0 && !waitOrStop(reply.delay))
        return;
    std::string head = reply.statusLine + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.announceLength)
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!sendAll(connection, head.data(), head.size()))
        return;
    // A HEAD reply stops after the headers, which still include the Content-Length of the full
    // body.
    if (request->method == "HEAD")
        return;
    // Example: a 10-byte body with cutAfter 4 and stallAfter 6 sends 4 bytes; with neither set,
    // all 10 are sent.
    const std::size_t bodyBytes = std::min({ reply.body.size(), reply.cutAfter.value_or(reply.body.size()),
        reply.stallAfter.value_or(reply.body.size()) });
    if (!sendAll(connection, reply.body.data(), bodyBytes))
        return;
    // After a stall the connection stays open until the client closes it or the server stops.
    // Otherwise the write side is shut so the client sees the end of the body.
    if (reply.stallAfter)
        waitForClientToClose(connection);
    else
        ::shutdown(connection, SHUT_WR);
}

} // namespace vld::test
