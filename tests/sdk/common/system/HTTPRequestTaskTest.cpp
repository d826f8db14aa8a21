/*
 * Runs HTTPRequestTask against ScriptedHttpServer, which plays a list of ScriptedReply values in
 * order and records each request it receives. The helpers build those replies: reply makes a whole
 * one, cut a 200 that drops after a byte count, and partial a 206 carrying the body from an offset
 * with a Content-Range. The table test checks the final state, body, request count, retry
 * warnings, error text and each request's Range header. The other tests cover the user agent,
 * If-Range, response headers, a failed connection, methods, stalls and cancel.
 */
#include "common/system/HTTPRequestTask.h"

#include "support/LogCapture.h"
#include "support/ScriptedHttpServer.h"
#include "support/ShortStallTime.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vld;
using namespace vld::test;

namespace {

// Comma-separated counters cut to size, so text resumed at the wrong offset does not equal the
// original; for size 5 the loop builds "0,", "0,1,", "0,1,2," and resize leaves "0,1,2".
std::string numberedBody(std::size_t size)
{
    std::string body;
    for (std::size_t i = 0; body.size() < size; ++i)
        body += std::to_string(i) + ",";
    body.resize(size);
    return body;
}

const std::string thousand = numberedBody(1000);

ScriptedReply reply(
    std::string statusLine, std::string body = {}, std::vector<std::pair<std::string, std::string>> headers = {})
{
    ScriptedReply r;
    r.statusLine = std::move(statusLine);
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

// cutAfter is the byte count after which the server drops the connection.
ScriptedReply cut(std::string body, std::size_t after, std::vector<std::pair<std::string, std::string>> headers = {})
{
    ScriptedReply r = reply("HTTP/1.1 200 OK", std::move(body), std::move(headers));
    r.cutAfter = after;
    return r;
}

// contentRange is passed exactly as given, so a test can send a range that disagrees with the body
// or the total.
ScriptedReply partial(const std::string& body, std::size_t from, const std::string& contentRange)
{
    return reply("HTTP/1.1 206 Partial Content", body.substr(from), { { "Content-Range", contentRange } });
}

// requests is the number of requests the server must have seen; warningEnds holds the endings of
// the retry warnings, in order.
struct RequestCase {
    const char* name;
    std::vector<ScriptedReply> replies;
    TaskState state;
    std::string response;
    std::size_t requests;
    std::vector<std::wstring> warningEnds;
    // The failure's message, or the message of its cause when causeMessage is set.
    std::wstring message = {};
    std::wstring causeMessage = {};
    std::wstring httpErrorCode = {};
    // The "Range" header of each request ("" for none).
    std::vector<std::string> ranges = {};
};

class HTTPRequestCaseTest : public testing::TestWithParam<RequestCase> { };

TEST_P(HTTPRequestCaseTest, EndsWithTheExpectedResultRequestsAndLog)
{
    const RequestCase& c = GetParam();
    ScriptedHttpServer server;
    server.script(c.replies);
    LogCapture log;
    HTTPRequestTask task(URL(fromUtf8(server.baseUrl() + "files/file.bin")), defaultUserAgent);
    task.run();

    EXPECT_EQ(task.getState(), c.state) << task.getError().toString();
    EXPECT_EQ(task.getResponse(), c.response);
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), c.requests);
    const auto warnings = log.warnings();
    // Only warnings that contain " (attempt " count as retry warnings, so other warnings cannot
    // shift the comparison.
    std::vector<std::wstring> retryWarnings;
    for (const auto& line : warnings) {
        if (line.find(L" (attempt ") != std::wstring::npos)
            retryWarnings.push_back(line);
    }
    // ASSERT rather than EXPECT, so the loop below never indexes past either vector.
    ASSERT_EQ(retryWarnings.size(), c.warningEnds.size());
    for (std::size_t i = 0; i < retryWarnings.size(); ++i) {
        EXPECT_TRUE(retryWarnings[i].ends_with(c.warningEnds[i])) << retryWarnings[i];
    }
    if (!c.message.empty()) {
        EXPECT_TRUE(task.getError().getMessage().starts_with(c.message)) << task.getError().toString();
    }
    if (!c.causeMessage.empty()) {
        ASSERT_NE(task.getError().getCause(), nullptr);
        EXPECT_EQ(task.getError().getCause()->getMessage(), c.causeMessage);
    }
    if (!c.httpErrorCode.empty()) {
        const auto& entries = task.getError().getEntries();
        ASSERT_EQ(entries.size(), 2u);
        // entries[1] must carry the HTTP code as text, with the label "HTTP error code".
        EXPECT_EQ(entries[1], (ErrorEntry { L"HTTP error code", c.httpErrorCode }));
    }
    // ranges may list fewer requests than were made; the requests beyond it are not checked.
    for (std::size_t i = 0; i < c.ranges.size() && i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].header("range"), c.ranges[i]) << "request " << i;
    }
}

// Five retries means six requests in all, as AlwaysServerError shows: the first attempt plus five
// more, each logging a warning.
const std::vector<std::wstring> fiveRetries
    = { L"(attempt 1/5)", L"(attempt 2/5)", L"(attempt 3/5)", L"(attempt 4/5)", L"(attempt 5/5)" };

// 404 and 416 fail at once, with no retry, and keep the error body; 5xx is retried up to five
// times. After a cut, the next request asks for bytes=400-, and an overlapping 206 or a whole 200
// still gives the full body. A gap (500 after 400) or another total fails and keeps the 400 bytes
// already held, while a 416 replaces them with its own body.
INSTANTIATE_TEST_SUITE_P(Replies, HTTPRequestCaseTest,
    testing::Values(RequestCase { "Ok", { reply("HTTP/1.1 200 OK", thousand) }, TaskState::Succeeded, thousand, 1, {} },
        RequestCase { "UnavailableTwiceThenOk",
            { reply("HTTP/1.1 503 Service Unavailable", "<html>busy</html>"),
                reply("HTTP/1.1 503 Service Unavailable", "<html>busy</html>"), reply("HTTP/1.1 200 OK", thousand) },
            TaskState::Succeeded, thousand, 3, { L"(attempt 1/5)", L"(attempt 2/5)" } },
        RequestCase { "AlwaysServerError",
            std::vector<ScriptedReply>(6, reply("HTTP/1.1 500 Internal Server Error", "oops")), TaskState::Failed, "",
            6, fiveRetries, L"Network error", L"", L"500" },
        RequestCase { "NotFoundKeepsItsBody", { reply("HTTP/1.1 404 Not Found", "no such file") }, TaskState::Failed,
            "no such file", 1, {}, L"Network error", L"", L"404" },
        RequestCase { "NotModified", { reply("HTTP/1.1 304 Not Modified") }, TaskState::Succeeded, "", 1, {} },
        RequestCase { "RedirectFollowed",
            { reply("HTTP/1.1 302 Found", "moved", { { "Location", "/elsewhere/file.bin" } }),
                reply("HTTP/1.1 200 OK", thousand) },
            TaskState::Succeeded, thousand, 2, {} },
        RequestCase { "CutThenResumedWithTotal", { cut(thousand, 400), partial(thousand, 400, "bytes 400-999/1000") },
            TaskState::Succeeded, thousand, 2, { L"(attempt 1/5)" }, L"", L"", L"", { "", "bytes=400-" } },
        RequestCase { "CutThenResumedOverlapping", { cut(thousand, 400), partial(thousand, 300, "bytes 300-999/*") },
            TaskState::Succeeded, thousand, 2, { L"(attempt 1/5)" } },
        RequestCase { "CutThenRangeIgnored", { cut(thousand, 400), reply("HTTP/1.1 200 OK", thousand) },
            TaskState::Succeeded, thousand, 2, { L"(attempt 1/5)" } },
        RequestCase { "CutThenServerErrorPageThenResumed",
            { cut(thousand, 400), reply("HTTP/1.1 503 Service Unavailable", "<html>busy</html>"),
                partial(thousand, 400, "bytes 400-999/1000") },
            TaskState::Succeeded, thousand, 3, { L"(attempt 1/5)", L"(attempt 2/5)" }, L"", L"", L"",
            { "", "bytes=400-", "bytes=400-" } },
        RequestCase { "CutThenGap", { cut(thousand, 400), partial(thousand, 500, "bytes 500-999/1000") },
            TaskState::Failed, thousand.substr(0, 400), 2, { L"(attempt 1/5)" }, L"Network error",
            L"Missing content in partial request (400-500)" },
        RequestCase { "CutThenOtherTotal", { cut(thousand, 400), partial(thousand, 400, "bytes 400-999/2000") },
            TaskState::Failed, thousand.substr(0, 400), 2, { L"(attempt 1/5)" }, L"Network error",
            L"Mismatching content size in Content-Range (1000/2000)" },
        RequestCase { "CutThenPartialReplyShortOfTotal",
            { cut(thousand, 400),
                reply("HTTP/1.1 206 Partial Content", thousand.substr(400, 300),
                    { { "Content-Range", "bytes 400-699/1000" } }) },
            TaskState::Failed, thousand.substr(0, 700), 2, { L"(attempt 1/5)" },
            L"Unable to download full request from: " },
        RequestCase { "PartialWithoutContentRange", { reply("HTTP/1.1 206 Partial Content", thousand) },
            TaskState::Failed, "", 1, {}, L"Network error. Could not parse response header" },
        RequestCase { "CutThenRefusedKeepsOnlyTheRefusal",
            { cut(thousand, 400), reply("HTTP/1.1 416 Range Not Satisfiable", "bad range") }, TaskState::Failed,
            "bad range", 2, { L"(attempt 1/5)" }, L"Network error", L"", L"416" }),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(HTTPRequestTaskTest, FullRequestNameEndsTheIncompleteMessage)
{
    // The incomplete-transfer message names the address it came from.
    ScriptedHttpServer server;
    // The 206 stops at byte 499 of 1000, so the transfer ends short of the total.
    server.script({ cut(thousand, 400),
        reply("HTTP/1.1 206 Partial Content", thousand.substr(400, 100),
            { { "Content-Range", "bytes 400-499/1000" } }) });
    const std::wstring address = fromUtf8(server.baseUrl() + "f");
    HTTPRequestTask task { URL(address), std::nullopt };
    task.run();
    EXPECT_EQ(task.getError().getMessage(), L"Unable to download full request from: " + address);
}

// Without a user agent no header is sent at all, not even an empty one; with defaultUserAgent the
// header carries its text.
TEST(HTTPRequestTaskTest, SendsTheUserAgentOnlyWhenGiven)
{
    ScriptedHttpServer server;
    HTTPRequestTask without { URL(fromUtf8(server.baseUrl())), std::nullopt };
    without.run();
    HTTPRequestTask with { URL(fromUtf8(server.baseUrl())), defaultUserAgent };
    with.run();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hasHeader("user-agent"));
    EXPECT_EQ(requests[1].header("user-agent"), "vLd Installer");
}

// The ETag from the cut reply is sent back as If-Range, so a server whose file has changed answers
// with the whole file instead of a range of the new one.
TEST(HTTPRequestTaskTest, ResumeAsksForTheSameVersionOfTheFile)
{
    ScriptedHttpServer server;
    server.script({ cut(thousand, 400, { { "ETag", "\"v1\"" } }), partial(thousand, 400, "bytes 400-999/1000") });
    HTTPRequestTask task { URL(fromUtf8(server.baseUrl())), std::nullopt };
    task.run();
    EXPECT_EQ(task.getState(), TaskState::Succeeded);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("if-range"), "\"v1\"");
}

// Header lookup ignores case, since "etag" finds ETag, and an absent header gives nullopt.
TEST(HTTPRequestTaskTest, ReportsHeadersAndStatusOfTheLastReply)
{
    ScriptedHttpServer server;
    server.script({ reply("HTTP/1.1 200 OK", "x", { { "ETag", "\"abc\"" } }) });
    HTTPRequestTask task { URL(fromUtf8(server.baseUrl())), std::nullopt };
    task.run();
    EXPECT_EQ(task.getResponseCode(), 200);
    EXPECT_EQ(task.getResponseHeader(L"etag"), std::optional<std::wstring>(L"\"abc\""));
    EXPECT_EQ(task.getResponseHeader(L"Last-Modified"), std::nullopt);
}

// The error names libcurl's text for its code, as the log and the error dialog show it.
TEST(HTTPRequestTaskTest, UnreachableServerFailsWithTheCurlErrorAfterFiveRetries)
{
    // The server is created and destroyed inside the block, so its address is known but nothing
    // listens there.
    std::string address;
    {
        ScriptedHttpServer closed;
        address = closed.baseUrl();
    }
    LogCapture log;
    HTTPRequestTask task { URL(fromUtf8(address)), std::nullopt };
    task.run();
    EXPECT_EQ(task.getState(), TaskState::Failed);
    const auto& entries = task.getError().getEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(
        entries[0], (ErrorEntry { L"CURL error: Couldn't connect to server", std::to_wstring(CURLE_COULDNT_CONNECT) }));
    EXPECT_EQ(entries[1].first, L"message from buffer");
    EXPECT_NE(entries[1].second.find(L"Failed to connect to 127.0.0.1"), std::wstring::npos) << entries[1].second;
    EXPECT_NE(task.getError().toString().find(L"\n  CURL error: Couldn't connect to server: 7\n"), std::wstring::npos)
        << task.getError().toString();
    // One warning per retry; the sixth failure becomes the error instead of a warning.
    EXPECT_EQ(log.warnings().size(), 5u);
}

// An empty sentLength means no Content-Length header was sent.
struct MethodCase {
    const char* name;
    HttpMethod method;
    std::string body;
    std::string sentMethod;
    std::string sentLength;
};

class HTTPRequestMethodTest : public testing::TestWithParam<MethodCase> { };

TEST_P(HTTPRequestMethodTest, SendsTheMethodWithItsBody)
{
    const MethodCase& c = GetParam();
    ScriptedHttpServer server;
    server.script({ reply("HTTP/1.1 200 OK", "answer") });
    HTTPRequestTask task { URL(fromUtf8(server.baseUrl() + "data/form")), std::nullopt };
    task.setMethod(c.method);
    task.setBody(std::vector<std::uint8_t>(c.body.begin(), c.body.end()));
    task.run();

    EXPECT_EQ(task.getState(), TaskState::Succeeded) << task.getError().toString();
    EXPECT_EQ(task.getResponse(), "answer");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.sentMethod);
    EXPECT_EQ(requests[0].target, "/data/form");
    EXPECT_EQ(requests[0].header("content-length"), c.sentLength);
    // Only POST sends the body; GET drops it.
    EXPECT_EQ(requests[0].body, c.sentMethod == "POST" ? c.body : "");
}

// The lengths are 27 for the form text and 4 for the binary body with its embedded zero byte, so
// the body is sent by size and not as a C string.
INSTANTIATE_TEST_SUITE_P(Methods, HTTPRequestMethodTest,
    testing::Values(MethodCase { "GetIgnoresTheBody", HttpMethod::Get, "unsent", "GET", "" },
        MethodCase { "Post", HttpMethod::Post, "email=ann%40x.test&name=Ann", "POST", "27" },
        MethodCase { "PostWithBinaryBody", HttpMethod::Post, std::string("a\0b\xff", 4), "POST", "4" },
        MethodCase { "PostWithoutBody", HttpMethod::Post, "", "POST", "0" }),
    [](const testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

TEST(HTTPRequestTaskTest, UnknownMethodFailsWithoutARequest)
{
    ScriptedHttpServer server;
    LogCapture log;
    HTTPRequestTask task { URL(fromUtf8(server.baseUrl())), std::nullopt };
    // A value that is neither Get nor Post; the task must fail before sending anything and must
    // log no retry.
    task.setMethod(static_cast<HttpMethod>(2));
    task.run();

    EXPECT_EQ(task.getState(), TaskState::Failed);
    EXPECT_EQ(task.getError().getMessage(), L"Unknown HTTP request method.");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(log.warnings().empty());
}

// The server sends part of the body and then nothing, holding the connection
// open: the attempt ends after the stall time and the next one resumes.
TEST(HTTPRequestTaskTest, StalledTransferIsResumed)
{
    // Held for the whole test, so the shortened stall time applies to this run.
    const ShortStallTime shortStall;
    ScriptedHttpServer server;
    ScriptedReply stalled = reply("HTTP/1.1 200 OK", thousand);
    stalled.stallAfter = 400;
    server.script({ stalled, partial(thousand, 400, "bytes 400-999/1000") });
    LogCapture log;
    HTTPRequestTask task { URL(fromUtf8(server.baseUrl())), std::nullopt };
    task.run();

    EXPECT_EQ(task.getState(), TaskState::Succeeded) << task.getError().toString();
    EXPECT_EQ(task.getResponse(), thousand);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("range"), "bytes=400-");
    const auto warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    // The stall is reported as curl's timeout error, with its code.
    EXPECT_NE(warnings[0].find(L"CURL error: Timeout was reached: " + std::to_wstring(CURLE_OPERATION_TIMEDOUT)),
        std::wstring::npos)
        << warnings[0];
    EXPECT_TRUE(warnings[0].ends_with(L"(attempt 1/5)")) << warnings[0];
}

TEST(HTTPRequestTaskTest, CancelStopsARunningTransfer)
{
    ScriptedHttpServer server;
    ScriptedReply slow = reply("HTTP/1.1 200 OK", thousand);
    // A five-minute delay keeps the transfer running until cancel is called.
    slow.delay = std::chrono::minutes(5);
    server.script({ slow });
    // Shared ownership, so both the runner thread and the test hold the task.
    auto task = makePtr<HTTPRequestTask>(URL(fromUtf8(server.baseUrl())), std::nullopt);
    std::thread runner([task] { task->run(); });
    // Waits until the request has reached the server, so cancel hits a transfer that is already in
    // progress.
    while (server.requests().empty())
        std::this_thread::yield();
    task->cancel();
    runner.join();
    EXPECT_EQ(task->getState(), TaskState::Cancelled);
    // Cancel ends the run without a retry, so the server saw exactly one request.
    EXPECT_EQ(server.requests().size(), 1u);
}

} // namespace
