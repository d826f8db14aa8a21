/*
 * Tests ServerApi against a ScriptedHttpServer that answers requests with the scripted replies in
 * order. One table checks the exact GET target and user agent of each call, and another checks
 * which replies each kind of future accepts and how a failure's Error is built. Single tests cover
 * handing a reply to the session singleton, the order of finished signals, and masking ids and
 * addresses in the log and errors. Each test starts with the data folder present and no session
 * file.
 */
#include "common/account/ServerApi.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/Utf8.h"
#include "common/wexon/Parser.h"

#include "support/DeepJson.h"
#include "support/FileContent.h"
#include "support/MainLoop.h"
#include "support/ScriptedHttpServer.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// A complete session with one user carrying email, name and id; it is also reused as the body of
// refused replies.
const std::string sessionReply
    = R"({"session": {"id": "s-2", "users": [{"email": "ann@x.test", "name": "Ann", "id": "7"}]}})";

// Status defaults to 200 so only failure cases pass their own status line.
ScriptedReply reply(std::string body, std::string statusLine = "HTTP/1.1 200 OK")
{
    ScriptedReply r;
    r.statusLine = std::move(statusLine);
    r.body = std::move(body);
    return r;
}

class ServerApiTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(PathLayout::get().dataFolder);
        // Removing a leftover file lets the tests check that ServerApi itself never creates it and
        // compare what update writes.
        fs::remove(sessionFilePath());
    }

    // Releasing the singleton keeps one created by a test from reaching the next.
    void TearDown() override { releaseSessionSingleton(); }

    // Returns what pumpUntil returns; callers assert it before reading the future's state, so a
    // hung request fails the test instead of reading an unfinished future.
    bool finish(const ptr<Task>& future)
    {
        return pumpUntil([&] { return hasEnded(future->getState()); });
    }

    ScriptedHttpServer server;
    StaticWindowScope window;
    // Members initialise in declaration order, so server exists and has its base URL before api is
    // built from it.
    ServerApi api { fromUtf8(server.baseUrl()) };
};

// ---------------------------------------------------------------- request lines

struct RequestLineCase {
    const char* name;
    // Issues exactly one call on the fixture's api and returns its future.
    std::function<ptr<Task>(ServerApi&)> send;
    // The raw request target, with the query exactly as escaped.
    std::string target;
};

class ServerApiRequestLine : public ServerApiTest, public testing::WithParamInterface<RequestLineCase> { };

TEST_P(ServerApiRequestLine, SendsTheExactAddressWithTheUserAgent)
{
    // The body carries both a session and a response so any call kind can parse it; only the
    // request itself is checked here.
    server.script({ reply(R"({"session": {"id": "", "users": ""}, "response": []})") });
    const ptr<Task> future = GetParam().send(api);
    ASSERT_TRUE(finish(future));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, GetParam().target);
    EXPECT_EQ(requests[0].header("user-agent"), "vLd Installer");
}

// Escapes use lowercase hex of UTF-8 bytes: "s 1" becomes s%201 and é becomes %c3%a9. affiliate
// comes before quicksync, and either is left out when empty or false.
INSTANTIATE_TEST_SUITE_P(Table, ServerApiRequestLine,
    testing::Values(RequestLineCase { "getSessionPlain", [](ServerApi& a) { return a.getSession(L"s 1", L"", false); },
                        "/data/getSession?session_id=s%201" },
        RequestLineCase { "getSessionEmptyId", [](ServerApi& a) { return a.getSession(L"", L"", false); },
            "/data/getSession?session_id=" },
        RequestLineCase { "getSessionAffiliate", [](ServerApi& a) { return a.getSession(L"s1", L"shop", false); },
            "/data/getSession?session_id=s1&affiliate=shop" },
        RequestLineCase { "getSessionQuicksync", [](ServerApi& a) { return a.getSession(L"s1", L"", true); },
            "/data/getSession?session_id=s1&quicksync=true" },
        RequestLineCase { "getSessionAffiliateBeforeQuicksync",
            [](ServerApi& a) { return a.getSession(L"s1", L"shop", true); },
            "/data/getSession?session_id=s1&affiliate=shop&quicksync=true" },
        // A code from the command line cannot add parameters of its own.
        RequestLineCase { "affiliateEscaped",
            [](ServerApi& a) { return a.getSession(L"s1", L"x&session_id=y z", false); },
            "/data/getSession?session_id=s1&affiliate=x%26session_id%3dy%20z" },
        RequestLineCase { "claimInstall", [](ServerApi& a) { return a.claimInstall(L"s1", L"[inst]"); },
            "/data/claimInstall?session_id=s1&install_id=%5binst%5d" },
        RequestLineCase { "registerEmail", [](ServerApi& a) { return a.registerEmail(L"s1", L"a+b@x.test"); },
            "/data/registerEmail?session_id=s1&email=a%2bb%40x.test" },
        RequestLineCase { "logout", [](ServerApi& a) { return a.logout(L"s1", L"\u00e9@x.test"); },
            "/data/logout?session_id=s1&email=%c3%a9%40x.test" }),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- replies

enum class Kind { GetSession, ClaimInstall, Logout };

struct ReplyCase {
    const char* name;
    Kind kind;
    // Served as the only reply for the single call.
    ScriptedReply reply;
    // The state the future must end in.
    TaskState state;
    // Expected session id afterwards; stays empty for failures, which take nothing over.
    std::wstring sessionId = {};
    // Expected claim response; checked for ClaimInstall only.
    std::vector<std::wstring> response = {};
    // A failure's "Error" entry contains this, or, when empty, the failure has the request's Error as cause.
    std::wstring errorEntryPart = {};
};

class ServerApiReply : public ServerApiTest, public testing::WithParamInterface<ReplyCase> { };

TEST_P(ServerApiReply, TakesOverOnlyAWholeUsableReplyAndNeverWritesTheSessionFile)
{
    const ReplyCase& c = GetParam();
    server.script({ c.reply });
    ptr<ApiRequestFuture> future;
    ptr<ClaimInstallFuture> claim;
    switch (c.kind) {
    case Kind::GetSession:
        future = api.getSession(L"s1", L"", false);
        break;
    case Kind::ClaimInstall:
        // Both pointers share the claim future, so the claim-only checks below run only when claim
        // is set.
        future = claim = api.claimInstall(L"s1", L"i1");
        break;
    case Kind::Logout:
        future = api.logout(L"s1", L"ann@x.test");
        break;
    }
    ASSERT_TRUE(finish(future));

    // Streams the error text so an unexpected failure shows its reason.
    EXPECT_EQ(future->getState(), c.state) << toUtf8(future->getError().toString());
    EXPECT_EQ(future->getSession().getSessionId(), c.sessionId);
    if (claim) {
        EXPECT_EQ(claim->getResponse(), c.response);
    }
    EXPECT_FALSE(fs::exists(sessionFilePath()));
    if (c.state == TaskState::Succeeded)
        return;

    // Failures share one shape: the message, then an entry list whose second entry is the URL.
    const Error& error = future->getError();
    EXPECT_EQ(error.getMessage(), L"Request failed.");
    ASSERT_GE(error.getEntries().size(), 2u);
    EXPECT_EQ(error.getEntries()[1].first, L"URL");
    EXPECT_TRUE(future->getSession().getUsers().empty());
    // Request-level failures such as a refused status or an oversized body carry the request's
    // error as cause; parse failures put the reason in a third Error entry instead.
    if (c.errorEntryPart.empty()) {
        ASSERT_NE(error.getCause(), nullptr);
        EXPECT_EQ(error.getCause()->toString(), future->getRequest()->getError().toString());
    } else {
        ASSERT_EQ(error.getEntries().size(), 3u);
        EXPECT_EQ(error.getEntries()[2].first, L"Error");
        EXPECT_NE(error.getEntries()[2].second.find(c.errorEntryPart), std::wstring::npos)
            << error.getEntries()[2].second;
        EXPECT_EQ(error.getCause(), nullptr);
    }
}

// Passes the session member and a depth to withDeepArray; the table uses maximumReplyNesting - 1
// to pass and 100000 to fail.
std::string nested(std::size_t depth)
{
    return withDeepArray(R"("session": {"id": "deep", "users": ""})", depth);
}

ScriptedReply oversized()
{
    const std::string head = R"({"session": {"id": "big", "users": ""}, "pad": ")";
    // Length is head + (1048576 - head - 1) + 2 = 1048577 bytes, one over 1 << 20.
    return reply(head + std::string((1 << 20) - head.size() - 1, 'x') + "\"}");
}

INSTANTIATE_TEST_SUITE_P(Table, ServerApiReply,
    testing::Values(ReplyCase { "session", Kind::GetSession, reply(sessionReply), TaskState::Succeeded, L"s-2" },
        ReplyCase { "logoutAnswersWithASession", Kind::Logout, reply(R"({"session": {"id": "s-3", "users": ""}})"),
            TaskState::Succeeded, L"s-3" },
        ReplyCase { "claim", Kind::ClaimInstall,
            reply(R"({"session": {"id": "s-4", "users": ""}, "response": ["one", "tw\u00f6"]})"), TaskState::Succeeded,
            L"s-4", { L"one", L"tw\u00f6" } },
        ReplyCase { "claimWithScalarResponse", Kind::ClaimInstall,
            reply(R"({"session": {"id": "s-5", "users": ""}, "response": "done"})"), TaskState::Succeeded, L"s-5" },
        ReplyCase { "emptyObject", Kind::GetSession, reply("{}"), TaskState::Failed, L"", {}, L"session" },
        ReplyCase { "notJson", Kind::GetSession, reply("<html>"), TaskState::Failed, L"", {}, L"expected value" },
        ReplyCase { "userWithoutName", Kind::GetSession,
            reply(R"({"session": {"id": "s", "users": [{"email": "a@x.test"}]}})"), TaskState::Failed, L"", {},
            L"name" },
        // The session is valid, but the claim as a whole is not: nothing is taken over.
        ReplyCase { "claimWithoutResponse", Kind::ClaimInstall, reply(R"({"session": {"id": "s-6", "users": ""}})"),
            TaskState::Failed, L"", {}, L"response" },
        ReplyCase { "nestedAtTheLimit", Kind::GetSession, reply(nested(maximumReplyNesting - 1)), TaskState::Succeeded,
            L"deep" },
        ReplyCase { "bracketsInTextAreNoNesting", Kind::GetSession,
            reply(R"({"session": {"id": "\\\"{)" + std::string(100, '[') + R"(", "users": ""}})"), TaskState::Succeeded,
            L"\\\"{" + std::wstring(100, L'[') },
        ReplyCase { "nestedTooDeeply", Kind::GetSession, reply(nested(100000)), TaskState::Failed, L"", {},
            L"JSON nested too deeply" },
        ReplyCase { "largestReply", Kind::GetSession,
            [] {
                ScriptedReply r = oversized();
                // Drops the last padding 'x' (before the closing quote and brace), bringing the
                // body to exactly 1 << 20 bytes, which is still accepted.
                r.body.erase(r.body.size() - 3, 1);
                return r;
            }(),
            TaskState::Succeeded, L"big" },
        ReplyCase { "replyTooLarge", Kind::GetSession, oversized(), TaskState::Failed },
        ReplyCase { "refused", Kind::GetSession, reply(sessionReply, "HTTP/1.1 403 Forbidden"), TaskState::Failed }),
    [](const auto& info) { return info.param.name; });

// The stored response is capped at 1 << 20 bytes even though the server sent more.
TEST_F(ServerApiTest, AnOversizedReplyFailsAsTooLarge)
{
    server.script({ oversized() });
    const auto future = api.getSession(L"s1", L"", false);
    ASSERT_TRUE(finish(future));
    ASSERT_NE(future->getError().getCause(), nullptr);
    EXPECT_EQ(future->getError().getCause()->getMessage(), L"Reply too large");
    EXPECT_LE(future->getRequest()->getResponse().size(), std::size_t { 1 << 20 });
}

// ---------------------------------------------------------------- taking a reply over

TEST_F(ServerApiTest, ASuccessfulReplyReachesTheFileOnlyThroughTheMainThreadsUpdate)
{
    // The singleton must exist before the finished handler calls update on it.
    createSessionSingleton();
    server.script({ reply(sessionReply) });
    const auto future = api.getSession(L"s1", L"", false);
    bool updatedOnTheMainThread = false;
    // keep is handed to connect with the handler and lives for the whole test.
    ptr<int> keep = makePtr<int>();
    future->finished.connect(keep, [&](Task&) {
        getSessionSingleton()->update(future->getSession());
        updatedOnTheMainThread = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return updatedOnTheMainThread; }));

    EXPECT_EQ(getSessionSingleton()->getSessionId(), L"s-2");
    // update writes the session pretty-printed with four-space indents, users' members in the
    // order email, name, id.
    EXPECT_EQ(readFile(sessionFilePath()),
        "{\n"
        "    \"id\": \"s-2\",\n"
        "    \"users\": [\n"
        "        {\n"
        "            \"email\": \"ann@x.test\",\n"
        "            \"name\": \"Ann\",\n"
        "            \"id\": \"7\"\n"
        "        }\n"
        "    ]\n"
        "}\n");
}

TEST_F(ServerApiTest, AReplyArrivingAfterALogOutLeavesTheFileLoggedOut)
{
    createSessionSingleton();
    ScriptedReply late = reply(sessionReply);
    // The delay lets clear run and write the logged-out file before the reply arrives.
    late.delay = std::chrono::milliseconds(200);
    server.script({ late });
    const auto future = api.getSession(L"s1", L"", false);
    getSessionSingleton()->clear();
    const std::string loggedOut = readFile(sessionFilePath());
    ASSERT_TRUE(finish(future));
    EXPECT_EQ(future->getState(), TaskState::Succeeded);
    // The future succeeds, but nothing calls update, so the file keeps the logged-out content.
    EXPECT_EQ(readFile(sessionFilePath()), loggedOut);
    EXPECT_EQ(getSessionSingleton()->getSessionId(), L"");
}

// ---------------------------------------------------------------- e-mail login

TEST_F(ServerApiTest, RegisterEmailSucceedsOnTheStatusAloneWhateverTheBody)
{
    // Deliberately broken JSON: only the status decides success here.
    server.script({ reply("not json at all {") });
    const auto future = api.registerEmail(L"s1", L"ann@x.test");
    ASSERT_TRUE(finish(future));
    EXPECT_EQ(future->getState(), TaskState::Succeeded);
    EXPECT_TRUE(future->getSession().getUsers().empty());
}

TEST_F(ServerApiTest, AnUnknownAddressIsReadFromTheRefusalWithTheWexonDecoder)
{
    // Unquoted keys, single quotes, a comment and = as separator: not strict JSON, so only the
    // wexon decoder can read it.
    server.script({ reply(
        "{error_code: 'unknown_email', /* why */ message = \"No such account\"}", "HTTP/1.1 400 Bad Request") });
    const auto future = api.registerEmail(L"s1", L"nobody@x.test");
    ASSERT_TRUE(finish(future));
    EXPECT_EQ(future->getState(), TaskState::Failed);
    EXPECT_EQ(future->getError().getMessage(), L"Request failed.");
    ASSERT_NE(future->getError().getCause(), nullptr);

    // The refusal body stays on the request for the caller to decode.
    auto decoded = wexon::decode(future->getRequest()->getResponse());
    ASSERT_TRUE(decoded.ok()) << toUtf8(decoded.error().toString());
    ASSERT_TRUE(decoded.value().isObject());
    EXPECT_TRUE(decoded.value()["error_code"].equals("unknown_email"));
}

// ---------------------------------------------------------------- order and secrets

TEST_F(ServerApiTest, RequestsFinishInTheOrderTheyWereMade)
{
    ScriptedReply slow = reply(R"({"session": {"id": "first", "users": ""}})");
    // Delaying the first reply makes the second ready first; the finished signals still follow the
    // order the calls were made.
    slow.delay = std::chrono::milliseconds(100);
    server.script({ slow, reply(R"({"session": {"id": "second", "users": ""}})") });
    std::vector<std::wstring> order;
    ptr<int> keep = makePtr<int>();
    const auto first = api.getSession(L"a", L"", false);
    const auto second = api.getSession(L"b", L"", false);
    for (const auto& future : { first, second })
        future->finished.connect(
            keep, [&order, raw = future.get()](Task&) { order.push_back(raw->getSession().getSessionId()); });
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::wstring> { L"first", L"second" }));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/data/getSession?session_id=a");
    EXPECT_EQ(requests[1].target, "/data/getSession?session_id=b");
}

TEST_F(ServerApiTest, NoSecretReachesTheLogOrAnError)
{
    const std::wstring sessionId = L"sess-secret-41";
    const std::wstring installId = L"inst-secret-42";
    const std::wstring email = L"mail.secret.43@x.test";
    // Replies pair with the calls in order: 404 for getSession, {} without session for
    // claimInstall, 400 for registerEmail, {} for logout, so all four fail.
    server.script({ reply(sessionReply, "HTTP/1.1 404 Not Found"), reply("{}"), reply("", "HTTP/1.1 400 Bad Request"),
        reply("{}") });
    const std::vector<ptr<ApiRequestFuture>> futures = { api.getSession(sessionId, L"", true),
        api.claimInstall(sessionId, installId), api.registerEmail(sessionId, email), api.logout(sessionId, email) };
    for (const auto& future : futures) {
        ASSERT_TRUE(finish(future));
        EXPECT_EQ(future->getState(), TaskState::Failed);
        logWarning(future->getError().toString().c_str());
    }

    const std::wstring log = readLogFile();
    // The URL is logged with each query value replaced by ***.
    ASSERT_NE(log.find(L"data/claimInstall?session_id=***&install_id=***"), std::wstring::npos) << log;
    // The escaped address is checked too, since the URL carries the email in escaped form.
    for (const std::wstring& secret : { sessionId, installId, email, std::wstring(L"mail.secret.43%40x.test") }) {
        EXPECT_EQ(log.find(secret), std::wstring::npos) << toUtf8(secret);
        for (const auto& future : futures)
            EXPECT_EQ(future->getError().toString().find(secret), std::wstring::npos) << toUtf8(secret);
    }
}

} // namespace
