// The user screen against a small account service on loopback: logging an
// account in by e-mail verification, the session poll, and logging out.

#include "common/screens/UserScreen.h"

#include "common/account/AffiliateManager.h"
#include "common/account/ServerApi.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/PollTimer.h"
#include "common/system/ErrorHandler.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"
#include "common/system/Utf8.h"
#include "common/ui/EditBox.h"
#include "common/ui/HoverFadeContainer.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/ProgressSpinner.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include "installer/support/ScreenDriving.h"
#include "support/MainLoop.h"
#include "support/ScriptedHttpServer.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Fires when the test says so; remembers each wait it was asked for.
class ManualPollTimer : public PollTimer {
public:
    // Schedules nothing. Each request for a next poll only appends its delay, so the size of
    // delays counts the polls the screen asked for.
    void start(int delayMs) override { delays.push_back(delayMs); }
    // Emits the tick the screen listens to at once, whatever delay was asked for.
    void fire() { onTick.emit(); }

    std::vector<int> delays;
};

// Returns the first name=value in a request target with %XX escapes decoded; for example,
// affiliate=aff%201 gives aff 1. The value ends at the next & or at the end. An absent name gives
// an empty string, the same as an empty value, and + is kept as it stands.
std::string queryValue(const std::string& target, const std::string& name)
{
    const std::size_t start = target.find(name + "=");
    if (start == std::string::npos)
        return {};
    std::string value;
    for (std::size_t i = start + name.size() + 1; i < target.size() && target[i] != '&'; ++i) {
        // Decodes only when two more characters follow the percent sign; a shorter tail is copied
        // unchanged.
        if (target[i] == '%' && i + 2 < target.size()) {
            value.push_back(static_cast<char>(std::stoi(target.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            value.push_back(target[i]);
        }
    }
    return value;
}

// The web service's account requests: one session, the accounts that exist,
// and the addresses whose verification link was mailed. Runs on the server's thread.
class AccountService {
public:
    struct Account {
        std::string email;
        std::string name;
        std::string id;
    };

    // Called on the server's thread for every request, under the mutex the test also takes to
    // change the fields below. registerEmail checks, in order, the hold, a scripted registerReply
    // and then the account list: an unknown address gets 400, while a known one is added to mailed
    // and gets 200. logout drops every logged-in account with that address and answers with the
    // new session.
    ScriptedReply answer(const RecordedRequest& request)
    {
        std::unique_lock lock(mutex);
        const std::string& target = request.target;
        const std::string email = queryValue(target, "email");
        if (target.starts_with("/data/getSession?"))
            return reply("200 OK", sessionJson());
        if (target.starts_with("/data/registerEmail?")) {
            if (held && *held == email) {
                holding = true;
                holdChanged.notify_all();
                // The wait releases the mutex, so release() on the test's thread can take it and
                // clear held. Meanwhile, holding tells waitUntilHolding() that the request has
                // arrived.
                holdChanged.wait(lock, [this] { return !held; });
                holding = false;
            }
            if (registerReply)
                return *registerReply;
            const auto known = std::find_if(
                accounts.begin(), accounts.end(), [&email](const Account& account) { return account.email == email; });
            if (known == accounts.end())
                return reply("400 Bad Request", R"({error_code: unknown_email, message: "No such user"})");
            mailed.insert(email);
            return reply("200 OK", R"({"status": "ok"})");
        }
        if (target.starts_with("/data/logout?")) {
            if (refuseLogout)
                return reply("403 Forbidden", R"({"error_code": "not_allowed"})");
            std::erase_if(loggedIn, [&email](const Account& account) { return account.email == email; });
            return reply("200 OK", sessionJson());
        }
        return reply("404 Not Found", "");
    }

    // The user clicked the link in the mail.
    void verify(const std::string& email)
    {
        std::lock_guard lock(mutex);
        // Only an address whose link was mailed can be verified. Every account with that address
        // then appears in the next getSession reply.
        ASSERT_TRUE(mailed.count(email));
        for (const Account& account : accounts) {
            if (account.email == email)
                loggedIn.push_back(account);
        }
    }

    // A slow reply: the request for this address is answered once the test lets it go.
    void hold(const std::string& email)
    {
        std::lock_guard lock(mutex);
        held = email;
    }

    // The request reaches the service on its worker, which the main loop does not hear of.
    bool waitUntilHolding()
    {
        std::unique_lock lock(mutex);
        // Gives up after 20 seconds and then returns false.
        return holdChanged.wait_for(lock, std::chrono::seconds(20), [this] { return holding; });
    }

    // held is cleared under the lock, and the waiters are woken after the lock is dropped. With
    // nothing held, this changes nothing.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            held.reset();
        }
        holdChanged.notify_all();
    }

    // These fields are public so tests can set them. While the server runs they are read on its
    // thread, so changes made then take this mutex.
    std::mutex mutex;
    std::condition_variable holdChanged;
    std::optional<std::string> held;
    bool holding = false;
    std::vector<Account> accounts;
    std::vector<Account> loggedIn;
    std::set<std::string> mailed;
    // When set, this answers every registerEmail request instead of the account check, after any
    // hold.
    std::optional<ScriptedReply> registerReply;
    bool refuseLogout = false;

private:
    static ScriptedReply reply(const std::string& status, std::string body)
    {
        ScriptedReply r;
        r.statusLine = "HTTP/1.1 " + status;
        r.body = std::move(body);
        return r;
    }

    // Lists the logged-in accounts in the order they were added, under the fixed session id s-1
    // that the fixture also gives the Session. No accounts give an empty users array.
    std::string sessionJson() const
    {
        std::string users;
        for (const Account& account : loggedIn) {
            users += std::string(users.empty() ? "" : ",") + R"({"email": ")" + account.email + R"(", "name": ")"
                + account.name + R"(", "id": ")" + account.id + R"("})";
        }
        return R"({"session": {"id": "s-1", "users": [)" + users + "]}}";
    }
};

class UserScreenTest : public testing::Test {
protected:
    // Three known accounts, one with an empty name. reported and sessionChanges are filled from
    // signals, so tests can wait on replies that change the session and check the errors reported.
    UserScreenTest()
    {
        fs::create_directories(PathLayout::get().dataFolder);
        service.accounts = { { "ann@x.test", "Ann", "7" }, { "user@x.test", "Una", "8" }, { "bo@x.test", "", "9" } };
        session->setSessionId(L"s-1");
        errorHandler->errorReported().connect(
            token, [this](Severity severity, const Error& error) { reported.emplace_back(severity, error); });
        session->changed().connect(token, [this](Session&) { ++sessionChanges; });
        window = OffscreenWindow::create(ui, Size { 1000, 800 });
    }

    // The server cannot stop while it holds a reply back.
    ~UserScreenTest() override { service.release(); }

    // Logs an account in on both sides without a request: in the service's list, under its mutex,
    // and in the local session.
    void logIn(const AccountService::Account& account)
    {
        {
            std::lock_guard lock(service.mutex);
            service.loggedIn.push_back(account);
        }
        session->addUser({ fromUtf8(account.name), fromUtf8(account.email), fromUtf8(account.id) });
    }

    void open()
    {
        // Each call builds a new screen, so a test that opens twice first removes the old one from
        // the root.
        screen = makePtr<UserScreen>(affiliate, nullptr, api, session, errorHandler, timer);
        screen->done().connect(token, [this](bool value) { doneEvents.push_back(value); });
        // As the controller places it: over the whole content area.
        screen->setMargin(0);
        ui->getRoot()->addChild(screen);
        window->pump();
    }

    // Sends each character as typed text to the focused component, which right after open() is the
    // e-mail box.
    void type(const std::wstring& text)
    {
        for (const wchar_t c : text)
            ui->charTyped(static_cast<char32_t>(c));
        window->pump();
    }

    // Replies arrive through the main loop once the service's worker has read them.
    template <class Done> bool waitFor(Done done)
    {
        // Returns whether the predicate was met. The extra pump lays out whatever the last reply
        // changed.
        const bool reached = pumpUntil(done);
        window->pump();
        return reached;
    }

    // Lets anything that would still come arrive.
    void linger()
    {
        // The predicate is never true, so this pumps to the limit of 200. Tests then check that
        // nothing more was sent.
        pumpUntil([] { return false; }, 200);
    }

    std::vector<std::string> targets() const
    {
        std::vector<std::string> seen;
        for (const RecordedRequest& request : server.requests())
            seen.push_back(request.target);
        return seen;
    }

    std::wstring status() const
    {
        return screen->getButtonBar()->isVisible() ? screen->getButtonBar()->getText() : L"";
    }

    // The text of each user's panel, then the introductory text.
    std::vector<std::wstring> listTexts() const
    {
        std::vector<std::wstring> texts;
        for (const ptr<UIComponent>& panel : screen->getUserList()->getChildren()) {
            const ptr<UIComponent>& first = panel->getChildren().at(0);
            // A panel whose first child is a Label is the introduction; in a user panel the label
            // is one level deeper. A child of any other type makes the reference cast throw,
            // failing the test.
            const auto* intro = dynamic_cast<Label*>(first.get());
            texts.push_back(intro ? intro->getText() : dynamic_cast<Label&>(*first->getChildren().at(0)).getText());
        }
        return texts;
    }

    bool inputsEnabled() const { return screen->getEmailBox()->isEnabled() && screen->getSendButton()->isEnabled(); }

    // Declared before server, so the server is destroyed first and stops calling answer() before
    // the service goes.
    AccountService service;
    ScriptedHttpServer server { [this](const RecordedRequest& request) { return service.answer(request); } };
    StaticWindowScope staticWindow;
    // Built after server, so baseUrl() is read from a server that already exists.
    ptr<ServerApi> api = makePtr<ServerApi>(fromUtf8(server.baseUrl()));
    ptr<AffiliateManager> affiliate = makePtr<AffiliateManager>();
    ptr<Session> session = makePtr<Session>();
    ptr<ErrorHandler> errorHandler = makePtr<ErrorHandler>();
    ptr<ManualPollTimer> timer = makePtr<ManualPollTimer>();
    ptr<int> token = makePtr<int>();
    std::vector<std::pair<Severity, Error>> reported;
    std::vector<bool> doneEvents;
    int sessionChanges = 0;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    ptr<UserScreen> screen;
};

TEST_F(UserScreenTest, VerifiesTheFirstAddressTypedPollingEveryTwoSeconds)
{
    const std::wstring mailed
        = L"An email has been sent to 'user@x.test' with an activation link. Click it to continue...";
    affiliate->code = L"aff 1";
    open();
    EXPECT_TRUE(screen->getEmailBox()->hasFocus());
    EXPECT_FALSE(screen->getButtonBar()->isVisible());
    // Leading blanks are dropped and only the first word, the address, is sent. Enter acts like
    // the send button.
    type(L"  user@x.test other");
    ui->keyDown(KeyCode::enter);
    EXPECT_EQ(status(), L"Requesting activation...");
    EXPECT_TRUE(screen->getButtonBar()->isBusy());
    EXPECT_TRUE(screen->getCancelButton()->isVisible());
    EXPECT_FALSE(screen->getOkButton()->isVisible());
    EXPECT_FALSE(inputsEnabled());

    // The register request and a first poll go out together. The wait ends once both the mailed
    // status and the first poll delay are in.
    ASSERT_TRUE(waitFor([&] { return status() == mailed && timer->delays.size() == 1; }));
    EXPECT_EQ(targets(),
        (std::vector<std::string> { "/data/registerEmail?session_id=s-1&email=user%40x.test",
            "/data/getSession?session_id=s-1&affiliate=aff%201" }));
    EXPECT_EQ(timer->delays, std::vector<int> { 2000 });
    EXPECT_FALSE(screen->getOkButton()->isVisible());
    EXPECT_TRUE(screen->getButtonBar()->isBusy());

    // Enter while waiting sends nothing more; each tick sends one poll, and each reply waits 2000 ms again.
    ui->keyDown(KeyCode::enter);
    timer->fire();
    ASSERT_TRUE(waitFor([&] { return timer->delays.size() == 2; }));
    // The first two requests plus the tick's poll; the second Enter sent nothing.
    EXPECT_EQ(targets().size(), 3u);
    EXPECT_EQ(targets().back(), "/data/getSession?session_id=s-1&affiliate=aff%201");
    EXPECT_EQ(timer->delays, (std::vector<int> { 2000, 2000 }));
    EXPECT_TRUE(doneEvents.empty());

    service.verify("user@x.test");
    timer->fire();
    ASSERT_TRUE(waitFor([&] { return !doneEvents.empty(); }));
    EXPECT_EQ(status(), L"Successfully verified 'user@x.test'.");
    EXPECT_TRUE(screen->getOkButton()->isVisible());
    EXPECT_FALSE(screen->getCancelButton()->isVisible());
    EXPECT_FALSE(screen->getButtonBar()->isBusy());
    EXPECT_TRUE(inputsEnabled());
    EXPECT_EQ(screen->getEmailBox()->getText(), L"");
    EXPECT_EQ(doneEvents, std::vector<bool> { true });
    // The poll that found the verified account asks for no further delay, so polling ends there.
    EXPECT_EQ(timer->delays.size(), 2u);
    ASSERT_EQ(session->getUsers().size(), 1u);
    EXPECT_EQ(session->getUsers()[0].email, L"user@x.test");
    EXPECT_EQ(listTexts().front(), L"Una - user@x.test");

    clickButton(*screen->getOkButton());
    EXPECT_FALSE(screen->getButtonBar()->isVisible());
}

TEST_F(UserScreenTest, AddressesThatAreNotSent)
{
    logIn({ "ann@x.test", "Ann", "7" });
    logIn({ "[x|y]@x.test", "Odd", "10" });
    open();
    struct Case {
        std::wstring typed;
        std::wstring status;
    };
    // A doubled at sign, blanks only, an empty box and a first word without an at sign are all
    // invalid. An address already logged in is refused after its blanks and tab are trimmed.
    const Case cases[] {
        { L"x@@y.test", L"Please enter a valid email." },
        { L"   ", L"Please enter a valid email." },
        { L"", L"Please enter a valid email." },
        { L"no-at-sign other@x.test", L"Please enter a valid email." },
        { L" ann@x.test\t", L"User 'ann@x.test' already logged in." },
        // The address is shown as typed, not read as markup.
        { L"[x|y]@x.test", L"User '[x|y]@x.test' already logged in." },
    };
    for (const Case& c : cases) {
        screen->getEmailBox()->setText(c.typed);
        clickButton(*screen->getSendButton());
        window->pump();
        EXPECT_EQ(status(), c.status) << testing::PrintToString(c.typed);
        EXPECT_EQ(screen->getButtonBar()->getMessage()->getPlainText(), c.status) << testing::PrintToString(c.typed);
        EXPECT_TRUE(screen->getOkButton()->isVisible());
        EXPECT_TRUE(inputsEnabled());
    }
    // Checked after lingering, so no request went out for any case.
    linger();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UserScreenTest, AnAddressOnlyTheCaseSetsApartIsSent)
{
    logIn({ "ann@x.test", "Ann", "7" });
    open();
    // The address differs from the logged-in one only in case, so it is sent, and sent as typed.
    screen->getEmailBox()->setText(L"Ann@x.test");
    clickButton(*screen->getSendButton());
    ASSERT_TRUE(waitFor([&] { return sessionChanges == 1; }));
    EXPECT_EQ(targets().front(), "/data/registerEmail?session_id=s-1&email=Ann%40x.test");
}

TEST_F(UserScreenTest, AnUnknownAddressEndsTheLogin)
{
    open();
    // A lone at sign passes the check: the service decides.
    const std::wstring addresses[] { L"nobody@x.test", L"x@" };
    for (int i = 0; i < 2; ++i) {
        screen->getEmailBox()->setText(addresses[i]);
        clickButton(*screen->getSendButton());
        // The poll sent beside the request ends with its reply.
        ASSERT_TRUE(waitFor([&] { return sessionChanges == i + 1; }));
        EXPECT_EQ(status(), L"Email does not match a registered user.");
        EXPECT_TRUE(screen->getOkButton()->isVisible());
        EXPECT_FALSE(screen->getCancelButton()->isVisible());
        EXPECT_FALSE(screen->getButtonBar()->isBusy());
        EXPECT_TRUE(inputsEnabled());
        EXPECT_FALSE(screen->isPending());
    }
    // Each attempt sends a register request and a poll, so target 2 is the second attempt's
    // register request.
    EXPECT_EQ(targets().at(2), "/data/registerEmail?session_id=s-1&email=x%40");
    // The refusal schedules no poll and is only shown on the screen, not reported as an error.
    EXPECT_TRUE(timer->delays.empty());
    EXPECT_TRUE(reported.empty());
}

TEST_F(UserScreenTest, AnyOtherRefusalIsReportedAndTheInputsTakeANewAddress)
{
    ScriptedReply refusal;
    refusal.statusLine = "HTTP/1.1 403 Forbidden";
    refusal.body = "Forbidden";
    // Every register request gets this 403, whatever the address.
    service.registerReply = refusal;
    open();
    screen->getEmailBox()->setText(L"user@x.test");
    clickButton(*screen->getSendButton());
    ASSERT_TRUE(waitFor([&] { return sessionChanges == 1; }));
    ASSERT_EQ(reported.size(), 1u);
    // Unlike the 400 for an unknown address, this refusal is reported as recoverable, with a cause
    // attached.
    EXPECT_EQ(reported[0].first, Severity::Recoverable);
    EXPECT_EQ(reported[0].second.getMessage(), L"Unable to send activation.");
    EXPECT_NE(reported[0].second.getCause(), nullptr);
    EXPECT_EQ(status(), L"Unable to send activation.");
    EXPECT_FALSE(screen->getCancelButton()->isVisible());
    EXPECT_TRUE(screen->getOkButton()->isVisible());
    EXPECT_FALSE(screen->getButtonBar()->isBusy());
    EXPECT_TRUE(inputsEnabled());
    EXPECT_TRUE(timer->delays.empty());

    {
        // The server thread reads registerReply, so it is reset under the mutex.
        std::lock_guard lock(service.mutex);
        service.registerReply.reset();
    }
    // The box still holds the address, so the same address is sent again and this time accepted.
    clickButton(*screen->getSendButton());
    ASSERT_TRUE(waitFor([&] { return timer->delays.size() == 1; }));
    EXPECT_EQ(status(), L"An email has been sent to 'user@x.test' with an activation link. Click it to continue...");
}

TEST_F(UserScreenTest, CancelEndsTheWaitAndLateRepliesOnlyUpdateTheSession)
{
    open();
    screen->getEmailBox()->setText(L"user@x.test");
    clickButton(*screen->getSendButton());
    // Cancel comes before any reply: the bar hides and the inputs take a new address at once.
    clickButton(*screen->getCancelButton());
    EXPECT_FALSE(screen->getButtonBar()->isVisible());
    EXPECT_FALSE(screen->getCancelButton()->isVisible());
    EXPECT_TRUE(inputsEnabled());

    // The poll's late reply still updates the session, but it shows no status, asks for no delay
    // and emits no done.
    ASSERT_TRUE(waitFor([&] { return sessionChanges == 1; }));
    EXPECT_FALSE(screen->getButtonBar()->isVisible());
    EXPECT_TRUE(timer->delays.empty());
    EXPECT_TRUE(doneEvents.empty());
    // A tick after cancel sends nothing, so the cancelled login's two requests are all there are.
    timer->fire();
    linger();
    EXPECT_EQ(server.requests().size(), 2u);
}

// The first address is held back by the service until a second login waits:
// the service does not know it, or knows it and mails its link.
class UserScreenLateReplyTest : public UserScreenTest, public testing::WithParamInterface<const char*> { };

TEST_P(UserScreenLateReplyTest, RepliesOfACancelledLoginLeaveTheNextOneWaiting)
{
    const std::string first = GetParam();
    service.hold(first);
    open();
    screen->getEmailBox()->setText(fromUtf8(first));
    clickButton(*screen->getSendButton());
    // The first register request is now parked on the server's thread, so the cancel and the
    // second send happen before its reply exists.
    ASSERT_TRUE(service.waitUntilHolding());
    clickButton(*screen->getCancelButton());
    screen->getEmailBox()->setText(L"user@x.test");
    clickButton(*screen->getSendButton());
    // The held reply, 400 or 200 depending on the parameter, arrives while the second login waits.
    service.release();

    // Both logins' polls have been answered, so every reply is in.
    ASSERT_TRUE(waitFor([&] { return sessionChanges == 2; }));
    EXPECT_EQ(status(), L"An email has been sent to 'user@x.test' with an activation link. Click it to continue...");
    EXPECT_TRUE(screen->isPending());
    EXPECT_TRUE(screen->getCancelButton()->isVisible());
    EXPECT_TRUE(screen->getButtonBar()->isBusy());
    EXPECT_FALSE(inputsEnabled());
    // Only the second login's poll asks for the next one.
    EXPECT_EQ(timer->delays, std::vector<int> { 2000 });
    EXPECT_TRUE(reported.empty());

    timer->fire();
    ASSERT_TRUE(waitFor([&] { return timer->delays.size() == 2; }));
    EXPECT_TRUE(doneEvents.empty());
    service.verify("user@x.test");
    timer->fire();
    ASSERT_TRUE(waitFor([&] { return !doneEvents.empty(); }));
    EXPECT_EQ(status(), L"Successfully verified 'user@x.test'.");
    // Two requests of each login and one poll per tick: nothing else was sent.
    EXPECT_EQ(server.requests().size(), 6u);
}

// One address the service does not know, and one of a known account whose link gets mailed.
INSTANTIATE_TEST_SUITE_P(FirstAddress, UserScreenLateReplyTest, testing::Values("nobody@x.test", "ann@x.test"));

TEST_F(UserScreenTest, PanelsAlternateTheirTintAndShowNameAndAddress)
{
    open();
    ASSERT_EQ(listTexts().size(), 1u);
    // With no users, the list holds only the introduction, with its register link.
    EXPECT_NE(listTexts().back().find(L"[c=register|Register here]"), std::wstring::npos);

    logIn({ "ann@x.test", "Ann", "7" });
    logIn({ "bo@x.test", "", "9" });
    // open() builds a new screen, so the old one is taken off the root first.
    screen->removeFromParent();
    open();
    EXPECT_FALSE(screen->getButtonBar()->isVisible());
    const std::vector<std::wstring> texts = listTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], L"Ann - ann@x.test");
    // An account with an empty name still shows the separator before its address.
    EXPECT_EQ(texts[1], L" - bo@x.test");
    EXPECT_EQ(texts[2].find(L"[c="), std::wstring::npos);
    const auto& panels = screen->getUserList()->getChildren();
    // The first panel's top colour byte is 0x08 while the second has no colour at all: tints
    // alternate by position.
    EXPECT_EQ(panels[0]->getBackgroundColor() >> 24, 0x08u);
    EXPECT_EQ(panels[1]->getBackgroundColor(), 0u);
}

TEST_F(UserScreenTest, LogOutAsksForTheSessionWithoutTheAccount)
{
    logIn({ "ann@x.test", "Ann", "7" });
    logIn({ "bo@x.test", "Bo", "9" });
    open();
    // logoutUser() takes the account id and sends the account's address; id 7 is the first account
    // logged in.
    screen->logoutUser(L"7");
    ASSERT_TRUE(waitFor([&] { return !status().empty(); }));
    EXPECT_EQ(targets(), std::vector<std::string> { "/data/logout?session_id=s-1&email=ann%40x.test" });
    EXPECT_EQ(status(), L"Logged out 'ann@x.test'.");
    EXPECT_EQ(listTexts().front(), L"Bo - bo@x.test");
    // The remaining panel moved to the first place and took the first panel's tint.
    EXPECT_EQ(screen->getUserList()->getChildren().front()->getBackgroundColor() >> 24, 0x08u);

    screen->logoutUser(L"9");
    ASSERT_TRUE(waitFor([&] { return status() == L"Logged out 'bo@x.test'."; }));
    ASSERT_EQ(listTexts().size(), 1u);
    EXPECT_NE(listTexts().back().find(L"[c=register|Register here]"), std::wstring::npos);

    // An unknown id sends nothing.
    screen->logoutUser(L"42");
    // After lingering, the two logouts are still the only requests.
    linger();
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(UserScreenTest, ARefusedLogOutKeepsTheAccountAndSaysSo)
{
    service.refuseLogout = true;
    logIn({ "ann@x.test", "Ann", "7" });
    open();
    screen->logoutUser(L"7");
    ASSERT_TRUE(waitFor([&] { return !status().empty(); }));
    // A 403 keeps the account both in the list and in the session, and the status says the logout
    // failed.
    EXPECT_EQ(status(), L"Could not log out 'ann@x.test'.");
    EXPECT_EQ(listTexts().front(), L"Ann - ann@x.test");
    EXPECT_EQ(session->getUsers().size(), 1u);
    EXPECT_EQ(sessionChanges, 1);
}

TEST_F(UserScreenTest, ALogOutBesideAPendingLoginLeavesTheLoginWaiting)
{
    logIn({ "ann@x.test", "Ann", "7" });
    open();
    screen->getEmailBox()->setText(L"user@x.test");
    clickButton(*screen->getSendButton());
    // The logout goes out while the login's register request and poll are still unanswered, and
    // each finishes on its own.
    screen->logoutUser(L"7");
    ASSERT_TRUE(waitFor([&] { return status() == L"Logged out 'ann@x.test'." && timer->delays.size() == 1; }));
    // The logout's status replaces the login's, but the login stays pending with its controls.
    EXPECT_TRUE(screen->isPending());
    EXPECT_TRUE(screen->getButtonBar()->isBusy());
    EXPECT_FALSE(inputsEnabled());
    EXPECT_TRUE(screen->getCancelButton()->isVisible());
}

TEST_F(UserScreenTest, TheHelpMarkShowsItsBubbleCentredBelowItWhileTheMouseIsOverIt)
{
    open();
    const ptr<HoverFadeContainer>& popup = screen->getHelpPopup();
    EXPECT_EQ(popup->getTargetAlpha(), 0.0f);
    const Rect mark = screen->getHelpAnchor()->getWindowRect();
    // Moving over the centre of the help mark raises the popup's target alpha to 1.
    ui->mouseMove((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
    window->pump();
    EXPECT_EQ(popup->getTargetAlpha(), 1.0f);
    // Centred on the mark as far as the layer lets it: this bubble is wider than the room left of the mark.
    const Rect bubble = popup->getWindowRect();
    const Rect layer = popup->getParent()->getWindowRect();
    // The margin is the centred position, mark.left + round((mark width - bubble width) / 2) -
    // layer.left, which can be negative. For example, a 20-wide mark at 300 in a layer at 0 with a
    // 700-wide bubble gives 300 - 340 = -40, yet the bubble is drawn from the layer's left edge.
    EXPECT_EQ(popup->getMargins().left, mark.left + std::round((mark.width() - bubble.width()) * 0.5f) - layer.left);
    EXPECT_EQ(bubble.left, layer.left);
    EXPECT_EQ(bubble.top, mark.top + 25);
    EXPECT_NE(dynamic_cast<Label&>(*popup->getChildren().at(0)->getChildren().at(0)).getText().find(L"EULA"),
        std::wstring::npos);

    // Leaving the mark sets the target alpha back to 0.
    ui->mouseMove(5, 5);
    window->pump();
    EXPECT_EQ(popup->getTargetAlpha(), 0.0f);
}

} // namespace
