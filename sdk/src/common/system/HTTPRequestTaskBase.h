#pragma once
// The base of every transfer: one libcurl easy handle per task, one blocking
// transfer per attempt on the thread that runs the task, up to five retries
// after network and server failures (none after a 4xx reply), resumption of a
// cut body with "Range", and cancellation through libcurl's progress callback.
//
// A server that stops sending but keeps the connection open does not hold
// an attempt for ever: see transferStallTime.
//
// Only the body of the reply that ends the request reaches the output: bodies
// of replies that lead to a retry are dropped, a full reply to a resumed
// request (a server that ignores "Range") restarts the output, and a partial
// reply is checked against what the output holds before any of it is written.
// A failing output ends the request at once.
//
// Redirects are followed, but never from https to http; certificates are
// always checked.

#include "common/system/Ptr.h"
#include "common/system/Result.h"
#include "common/system/Task.h"
#include "common/system/URL.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vld {

using HttpHeaders = std::map<std::wstring, std::wstring>;

// Any other value ends a request with "Unknown HTTP request method.".
enum class HttpMethod : std::int32_t { Get = 0, Post = 1 };

// The user agent every request of the program carries: "vLd Installer".
extern const std::wstring defaultUserAgent;

// Held for every write of reply bytes into any task's output and for every
// replacement of an output.
extern std::mutex responseWriteMutex;

// An attempt that receives no byte for this long (60 s unless set) fails like
// a cut connection, so it is retried and resumed. Process-wide; any thread.
std::chrono::seconds transferStallTime();
void setTransferStallTime(std::chrono::seconds time);

class HTTPRequestTaskBase : public Task {
public:
    // Without a user agent, requests carry no "User-Agent" header.
    explicit HTTPRequestTaskBase(std::optional<std::wstring> userAgent);
    ~HTTPRequestTaskBase() override;

    void setOutputStream(ptr<std::ostream> stream);
    // Set before the task runs; a request is a GET with no body until then.
    void setMethod(HttpMethod requestMethod) { method = requestMethod; }
    // Sent by a POST.
    void setBody(std::vector<std::uint8_t> bytes) { body = std::move(bytes); }
    // A reply body longer than this many bytes ends the request as failed,
    // without a retry, as soon as it is seen; 0 for no limit. Set before the
    // task runs.
    void setResponseLimit(std::int64_t maxBytes) { responseLimit = maxBytes; }

    // Of the last reply, after redirects.
    std::optional<std::wstring> getResponseHeader(const std::wstring& name) const;
    std::int32_t getResponseCode() const;

    // The fraction of the current attempt's body received so far; 0 while
    // the size is unknown. Any thread.
    float getDownloadProgress() const { return downloadProgress.load(); }

protected:
    // One request with its attempts: Succeeded, Failed (with the task's
    // Error set) or Cancelled.
    TaskState runRequest(URL url, HttpHeaders headers);

    // The output must start again from its first byte. Called on the
    // transfer thread, without the write mutex held.
    virtual Result<> restartOutput() = 0;

private:
    enum class BodyUse { Drop, Write };

    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* task);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* task);
    static int onProgress(void* task, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t);

    // At the end of a reply's header block: decides what becomes of its body.
    bool acceptReply();
    std::optional<std::string> replyHeader(const char* name) const;
    void setOptions(const URL& url, const HttpHeaders& headers);
    // Turns a failed attempt into the task's Error once no retry is left.
    bool retry(int attempt, Error failure);

    CURL* handle = nullptr;
    curl_slist* headerList = nullptr;
    std::optional<std::wstring> userAgent;
    ptr<std::ostream> output;
    std::int64_t responseLimit = 0;
    HttpMethod method = HttpMethod::Get;
    std::vector<std::uint8_t> body;

    // Per request.
    std::int64_t contentLength = 0;
    std::int64_t received = 0;
    std::int64_t skip = 0;
    // The total a partial reply announced; -1 when it gave none.
    std::int64_t rangeTotal = -1;
    // What a resumed attempt sends as "If-Range", so that a file changed in
    // between comes whole instead of being patched together.
    std::wstring resumeValidator;

    // Per reply.
    bool inHeaderBlock = false;
    BodyUse bodyUse = BodyUse::Drop;
    // Set when a reply ended the request while its headers arrived.
    std::optional<Error> rejection;
    bool outputFailed = false;

    std::atomic<float> downloadProgress { 0.0f };
    char errorBuffer[256] = {};
};

} // namespace vld
