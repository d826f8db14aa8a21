/*
 * Drives libcurl for one request. runRequest loops over attempts, rebuilding headers and options
 * each time, and once bytes have arrived it asks for the rest with a Range header. During a
 * transfer, onHeader spots each reply's header block, and acceptReply decides from its status
 * whether onWrite drops or writes the body; it may also restart the output or set a number of
 * bytes to skip. onProgress publishes progress and aborts on cancellation. After the transfer,
 * runRequest turns a rejection, an output failure, a libcurl error or the status code into a task
 * state.
 */
#include "common/system/HTTPRequestTaskBase.h"

#include "common/system/ContentRange.h"
#include "common/system/Log.h"
#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace vld {

const std::wstring defaultUserAgent = L"vLd Installer";
std::mutex responseWriteMutex;

namespace {

constexpr int retryLimit = 5;
// Atomic because setTransferStallTime may run on any thread while setOptions reads the value on a
// transfer thread.
std::atomic<std::chrono::seconds::rep> stallSeconds { 60 };
// Large reads keep the per-callback work small against the bytes moved.
constexpr long receiveBufferSize = 512 * 1024;

// Shared by 4xx replies, which fail at once, and by other unhandled statuses, which are retried.
Error networkError(long status)
{
    return Error(L"Network error", { { L"HTTP error code", std::to_wstring(status) } });
}

} // namespace

std::chrono::seconds transferStallTime()
{
    return std::chrono::seconds(stallSeconds.load());
}

void setTransferStallTime(std::chrono::seconds time)
{
    stallSeconds = time.count();
}

HTTPRequestTaskBase::HTTPRequestTaskBase(std::optional<std::wstring> userAgent)
    : handle(curl_easy_init())
    , userAgent(std::move(userAgent))
{
    // A null handle from curl_easy_init means libcurl could not allocate one.
    if (!handle)
        throw std::bad_alloc();
}

HTTPRequestTaskBase::~HTTPRequestTaskBase()
{
    curl_slist_free_all(headerList);
    curl_easy_cleanup(handle);
}

void HTTPRequestTaskBase::setOutputStream(ptr<std::ostream> stream)
{
    std::lock_guard lock(responseWriteMutex);
    output = std::move(stream);
}

std::optional<std::wstring> HTTPRequestTaskBase::getResponseHeader(const std::wstring& name) const
{
    const auto value = replyHeader(toUtf8(name).c_str());
    if (!value)
        return std::nullopt;
    return fromUtf8(*value);
}

std::int32_t HTTPRequestTaskBase::getResponseCode() const
{
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<std::int32_t>(status);
}

std::optional<std::string> HTTPRequestTaskBase::replyHeader(const char* name) const
{
    curl_header* header = nullptr;
    // Index 0 with request -1 asks for the first instance of the header in the most recent reply,
    // so redirects and earlier replies are ignored.
    if (curl_easy_header(handle, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
        return std::nullopt;
    return std::string(header->value);
}

TaskState HTTPRequestTaskBase::runRequest(URL url, HttpHeaders headers)
{
    // Per-request state starts fresh, so a task that is run again never resumes a previous
    // request's bytes.
    contentLength = 0;
    received = 0;
    skip = 0;
    rangeTotal = -1;
    resumeValidator.clear();
    for (int attempt = 1;; ++attempt) {
        if (isCancelled())
            return TaskState::Cancelled;
        HttpHeaders attemptHeaders = headers;
        // Example: with 1000 bytes kept, the next attempt sends "Range: bytes=1000-", plus
        // If-Range when a validator was recorded.
        if (received > 0) {
            attemptHeaders[L"Range"] = L"bytes=" + std::to_wstring(received) + L"-";
            if (!resumeValidator.empty())
                attemptHeaders[L"If-Range"] = resumeValidator;
        }
        logInfoLine(L"HTTP request: ", url.text());
        if (method != HttpMethod::Get && method != HttpMethod::Post) {
            setError(Error(L"Unknown HTTP request method."));
            return TaskState::Failed;
        }
        setOptions(url, attemptHeaders);

        // Per-reply flags are reset before each attempt, because the callbacks only ever set them.
        inHeaderBlock = false;
        bodyUse = BodyUse::Drop;
        rejection.reset();
        outputFailed = false;
        downloadProgress = 0.0f;
        errorBuffer[0] = 0;
        const CURLcode result = curl_easy_perform(handle);

        // A callback that returned 0 makes libcurl report a write error. Checking rejection and
        // outputFailed first reports the real cause and avoids retrying it.
        if (rejection) {
            setError(*rejection);
            return TaskState::Failed;
        }
        if (outputFailed) {
            setError(Error(L"Unable to write the received data.", { { L"URL", url.text() } }));
            return TaskState::Failed;
        }
        if (result != CURLE_OK) {
            // The code alone names nothing: libcurl's text for it joins the key,
            // so the line reads "CURL error: Couldn't connect to server: 7".
            const std::wstring text = fromUtf8(curl_easy_strerror(result));
            ErrorContext context { { L"CURL error: " + text, std::to_wstring(result) } };
            // libcurl fills the buffer with a more specific message when it has one; it was
            // cleared before the attempt.
            if (errorBuffer[0] != 0)
                context.emplace_back(L"message from buffer", fromUtf8(errorBuffer));
            else
                context.emplace_back(L"message: ", fromUtf8(curl_easy_strerror(result)));
            if (retry(attempt, Error(std::move(context))))
                continue;
            return TaskState::Failed;
        }

        const long status = getResponseCode();
        logInfoLine(L"Response code: ", status);
        // 304 means the server has nothing new to send, which counts as success with no body.
        if (status == 304)
            return TaskState::Succeeded;
        if (status == 200 || status == 202 || status == 206) {
            // An Error already set on the task turns an otherwise good reply into a failure.
            if (!getError().isEmpty())
                return TaskState::Failed;
            // A partial reply is measured against the total from its Content-Range; a whole one
            // against Content-Length, which is -1 when absent and then skips the check.
            const std::int64_t expected = status == 206 ? rangeTotal : contentLength;
            if (expected > 0 && received < expected) {
                Error incomplete(L"Unable to download full request from: " + url.text());
                logWarning(incomplete.toString().c_str());
                setError(std::move(incomplete));
                return TaskState::Failed;
            }
            return TaskState::Succeeded;
        }
        // A client error is final: repeating the same request would get the same answer.
        if (status >= 400 && status <= 499) {
            setError(networkError(status));
            return TaskState::Failed;
        }
        if (retry(attempt, networkError(status)))
            continue;
        return TaskState::Failed;
    }
}

bool HTTPRequestTaskBase::retry(int attempt, Error failure)
{
    // Attempts 1 to 5 are retried, and the failure of attempt 6 becomes the task's Error, so a
    // request makes at most six attempts.
    if (attempt <= retryLimit) {
        logWarningLine(failure.toString(), L" (attempt ", attempt, L"/", retryLimit, L")");
        return true;
    }
    setError(std::move(failure));
    return false;
}

void HTTPRequestTaskBase::setOptions(const URL& url, const HttpHeaders& headers)
{
    // Each attempt rebuilds the header list, because its Range value changes between attempts.
    curl_slist_free_all(headerList);
    headerList = nullptr;
    for (const auto& [name, value] : headers) {
        curl_slist* extended = curl_slist_append(headerList, toUtf8(name + L": " + value).c_str());
        if (!extended)
            throw std::bad_alloc();
        headerList = extended;
    }
    const std::string address = url.utf8();
    const std::string agent = userAgent ? toUtf8(*userAgent) : std::string();

    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    if (method == HttpMethod::Post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // The size is set explicitly, so the body may contain zero bytes without being cut short
        // at the first one.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        // Empty fields rather than none: without fields libcurl takes the body
        // from its read callback, standard input by default.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A plain-http base address (a local mirror) may redirect anywhere on
    // the web; an https address never gives up its transport security.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, url.isHttps() ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    // libcurl treats this size as a request and may use less.
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, receiveBufferSize);
    // Below one byte a second for the stall time is silence: libcurl ends the
    // attempt with CURLE_OPERATION_TIMEDOUT. It measures the speed over the
    // last few seconds, so the end comes that much after the last byte.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallSeconds.load()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HTTPRequestTaskBase::onWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HTTPRequestTaskBase::onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HTTPRequestTaskBase::onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent ? agent.c_str() : nullptr);
}

std::size_t HTTPRequestTaskBase::onHeader(char* data, std::size_t size, std::size_t count, void* task)
{
    auto& self = *static_cast<HTTPRequestTaskBase*>(task);
    // libcurl calls this once per header line, status line and blank terminator included;
    // returning a count other than length aborts the transfer.
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    // Every reply of an attempt (informational ones, redirects, the final
    // one) opens with a status line; trailers do not, so they decide nothing.
    if (line.starts_with("HTTP/")) {
        self.inHeaderBlock = true;
        self.bodyUse = BodyUse::Drop;
    } else if (self.inHeaderBlock && (line == "\r\n" || line == "\n")) {
        self.inHeaderBlock = false;
        if (!self.acceptReply())
            return 0;
    }
    return length;
}

bool HTTPRequestTaskBase::acceptReply()
{
    // Called from the header callback, so the code is the one of the reply whose headers just
    // ended.
    const long status = getResponseCode();
    // 4xx bodies are written too, so a refusal's text stays readable; their status then fails the
    // request without a retry.
    const bool whole = status == 200 || status == 202;
    const bool refused = status >= 400 && status <= 499;
    if (whole || refused) {
        // What an earlier attempt left in the output belongs to another reply.
        if (received > 0) {
            Result<> restarted = restartOutput();
            if (!restarted.ok()) {
                rejection = restarted.error();
                return false;
            }
            received = 0;
            skip = 0;
        }
        if (whole) {
            const auto length = replyHeader("Content-Length");
            // A missing Content-Length becomes -1, which disables the completeness check in
            // runRequest.
            contentLength = length ? std::strtoll(length->c_str(), nullptr, 10) : -1;
            const auto eTag = replyHeader("ETag");
            const auto lastModified = replyHeader("Last-Modified");
            // A weak ETag cannot serve as an If-Range validator, so Last-Modified is used instead
            // when the server sends one.
            if (eTag && !eTag->starts_with("W/"))
                resumeValidator = fromUtf8(*eTag);
            else if (lastModified)
                resumeValidator = fromUtf8(*lastModified);
            else
                resumeValidator.clear();
        }
        bodyUse = BodyUse::Write;
        return true;
    }
    if (status == 206) {
        const auto range = replyHeader("Content-Range");
        if (!range) {
            rejection = Error(L"Network error. Could not parse response header");
            return false;
        }
        // checkContentRange compares the range against the bytes held and the whole length, and
        // gives the number of leading bytes to skip and the announced total.
        Result<ContentRangeCheck> check = checkContentRange(fromUtf8(*range), received, contentLength);
        if (!check.ok()) {
            rejection = Error(L"Network error").withCause(check.error());
            return false;
        }
        skip = check.value().skip;
        rangeTotal = check.value().total;
        bodyUse = BodyUse::Write;
        return true;
    }
    // Redirects, informational replies and server errors lose their bodies; only the reply that
    // ends the request reaches the output.
    bodyUse = BodyUse::Drop;
    return true;
}

std::size_t HTTPRequestTaskBase::onWrite(char* data, std::size_t size, std::size_t count, void* task)
{
    auto& self = *static_cast<HTTPRequestTaskBase*>(task);
    const std::size_t length = size * count;
    if (self.bodyUse == BodyUse::Drop)
        return length;
    // Example: with skip 100 and a 512-byte chunk, 100 bytes are dropped, 412 are written and skip
    // becomes 0.
    const auto skipped = static_cast<std::size_t>(std::min<std::int64_t>(self.skip, static_cast<std::int64_t>(length)));
    self.skip -= static_cast<std::int64_t>(skipped);
    if (skipped < length) {
        const auto kept = static_cast<std::int64_t>(length - skipped);
        // Checked before writing, so the limit is never exceeded in the output; the rejection ends
        // the request without a retry.
        if (self.responseLimit > 0 && self.received + kept > self.responseLimit) {
            self.rejection = Error(L"Reply too large", { { L"Limit", std::to_wstring(self.responseLimit) } });
            return 0;
        }
        std::lock_guard lock(responseWriteMutex);
        // Without an output the bytes are still counted, so resumption and the completeness check
        // keep working.
        if (self.output) {
            self.output->write(data + skipped, static_cast<std::streamsize>(length - skipped));
            if (!*self.output) {
                self.outputFailed = true;
                return 0;
            }
        }
        self.received += kept;
    }
    return length;
}

int HTTPRequestTaskBase::onProgress(
    void* task, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t)
{
    auto& self = *static_cast<HTTPRequestTaskBase*>(task);
    // Example: 250 of 1000 bytes gives 0.25. An unknown total (0) gives 0, and so does the moment
    // before any body byte arrives.
    self.downloadProgress = downloadNow != 0 && downloadTotal > 0
        ? static_cast<float>(static_cast<double>(downloadNow) / static_cast<double>(downloadTotal))
        : 0.0f;
    // Non-zero makes libcurl abort the transfer.
    return self.isCancelled() ? 1 : 0;
}

} // namespace vld
