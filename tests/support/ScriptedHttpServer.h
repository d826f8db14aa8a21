#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for transfer tests: it sends exact
// status lines, headers and bodies, can cut a body after N bytes, stall in it
// or wait before answering, and records every request it receives.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vld::test {

struct ScriptedReply {
    std::string statusLine = "HTTP/1.1 200 OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Adds "Content-Length" with the full body size (also when the body is cut).
    bool announceLength = true;
    // Closes the connection after this many body bytes.
    std::optional<std::size_t> cutAfter;
    std::chrono::milliseconds delay { 0 };
    // Sends no more after this many body bytes, and keeps the connection open
    // until the client gives up on it.
    std::optional<std::size_t> stallAfter;
};

struct RecordedRequest {
    std::string method;
    std::string target;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    // As announced by "Content-Length".
    std::string body;

    std::string header(const std::string& lowerCaseName) const;
    bool hasHeader(const std::string& lowerCaseName) const { return headers.count(lowerCaseName) != 0; }
};

class ScriptedHttpServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    // Without a handler, requests beyond the script get a 404.
    explicit ScriptedHttpServer(Handler handler = {});
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;
    ~ScriptedHttpServer();

    // Replies used in order, one per request, before the handler is asked.
    void script(std::vector<ScriptedReply> replies);

    std::uint16_t port() const { return listeningPort; }
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const;
    std::vector<RecordedRequest> requests() const;

    // Every request for that target is recorded at once and answered only
    // after releaseHeld(): a download that lasts as long as the test wants.
    void hold(const std::string& target);
    // Whether a request for a held target has come, waiting for it up to the time given.
    bool waitForHeldRequest(std::chrono::milliseconds patience) const;
    void releaseHeld();

private:
    void serve();
    void answer(int connection);
    ScriptedReply replyFor(const RecordedRequest& request);
    bool waitOrStop(std::chrono::milliseconds delay) const;
    void waitForClientToClose(int connection) const;
    // False when the server stops before the reply is released.
    bool waitWhileHeld(const std::string& target);

    Handler handler;
    int listener = -1;
    int stopPipe[2] = { -1, -1 };
    std::uint16_t listeningPort = 0;
    mutable std::mutex mutex;
    std::deque<ScriptedReply> scripted;
    std::vector<RecordedRequest> recorded;
    std::set<std::string> heldTargets;
    bool heldRequestCame = false;
    bool heldReleased = false;
    bool stopping = false;
    mutable std::condition_variable heldChanged;
    std::thread thread;
};

} // namespace vld::test
