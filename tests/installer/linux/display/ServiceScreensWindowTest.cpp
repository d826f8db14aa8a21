// The screens behind the top bar's tabs in the main window of this process on
// the private X server, reached and driven with synthetic input against the
// loopback server: the update screen switching releases, the user screen
// logging an account in by typed address, and the support screen's copy
// button read back from the desktop clipboard.

#include "installer/app/ControllerServices.h"
#include "installer/linux/display/ComponentClick.h"
#include "installer/support/DemoRelease.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/linux/ui/ClipboardPeer.h"
#include "sdk/linux/ui/XTestInput.h"
#include "support/ChildProcess.h"
#include "support/FileContent.h"

#include "common/screens/ButtonBar.h"
#include "common/screens/DiagScreen.h"
#include "common/screens/ReleaseInfoItem.h"
#include "common/screens/TopBar.h"
#include "common/screens/UpdateScreen.h"
#include "common/screens/UserScreen.h"
#include "common/screens/VersionItem.h"
#include "common/screens/WarningContainer.h"
#include "common/system/FileWatcher.h"
#include "common/system/PathLayout.h"
#include "common/ui/EditBox.h"
#include "common/ui/Label.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "linux/ui/GtkSession.h"
#include "linux/ui/UIWindowGtk.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <mutex>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// v1 and v2 name the two releases the tests act on: row() finds an update screen row by matching
// getRelease().version against one of them, and waitForRelease compares one with the repository's
// installed version.
constexpr std::uint32_t v1 = 0x10000;
constexpr std::uint32_t v2 = 0x20000;
// Tapped after an address is typed, so the user screen submits it as the Return key would.
constexpr unsigned long returnKey = 0xff0d;
// Served as the session's id; it must never reach the clipboard.
constexpr const char* sessionId = "sess-7f3a9c";

// Builds a scripted reply whose status line is "HTTP/1.1 " plus the given code and reason, so "200
// OK" gives "HTTP/1.1 200 OK"; the body is moved in.
ScriptedReply replyWith(const std::string& status, std::string body)
{
    ScriptedReply reply;
    reply.statusLine = "HTTP/1.1 " + status;
    reply.body = std::move(body);
    return reply;
}

// The account service: "user@x.test" exists and is logged in once its link is
// clicked; log-outs are refused. Runs on the server's thread.
class AccountService {
public:
    // Chooses a reply by the target's path prefix and returns std::nullopt for any other target,
    // such as the release files placed in services.served.
    std::optional<ScriptedReply> answer(const RecordedRequest& request)
    {
        // Held against verify(), which the test thread calls while this runs on the server's
        // thread.
        std::lock_guard lock(mutex);
        const std::string& target = request.target;
        if (target.starts_with("/data/getSession?"))
            return replyWith("200 OK", sessionJson());
        if (target.starts_with("/data/registerEmail?")) {
            // Only a target ending in the URL-encoded user%40x.test is accepted; "nobody%40x.test"
            // gets the 400 reply, which the user screen shows as "Email does not match a
            // registered user."
            if (target.ends_with("email=user%40x.test"))
                return replyWith("200 OK", R"({"status": "ok"})");
            return replyWith("400 Bad Request", R"({error_code: unknown_email, message: "No such user"})");
        }
        // Every log-out gets 403, so a test can check that a user whose log-out is refused stays
        // logged in.
        if (target.starts_with("/data/logout?"))
            return replyWith("403 Forbidden", R"({"error_code": "not_allowed"})");
        return std::nullopt;
    }

    // The user clicked the link in the mail.
    void verify()
    {
        std::lock_guard lock(mutex);
        verified = true;
    }

private:
    std::string sessionJson() const
    {
        const std::string users = verified ? R"([{"email": "user@x.test", "name": "Una", "id": "8"}])" : R"("")";
        return std::string(R"({"session": {"id": ")") + sessionId + R"(", "users": )" + users + "}}";
    }

    // Shared by answer() and verify() across the server's thread and the test thread.
    std::mutex mutex;
    bool verified = false;
};

class ServiceScreensWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // GTK and the XTest connection must both be open before any window is made or clicked.
        ASSERT_TRUE(ensureGtk());
        ASSERT_TRUE(input.isOpen());
        // As the program's start-up does: the setting is followed while the update screen is open.
        startFileWatcherService();
        // Files and the settings file an earlier test left are removed, so each test starts with
        // 2.0.0 freshly written and the setting absent.
        removeInstalledFiles();
        fs::remove(fs::path(PathLayout::get().dataFolder) / "installer.conf");
        // Cleared first so no release file from another test is served.
        services.served.clear();
        for (const auto& [name, content] : twoReleaseFiles(true))
            services.served["/files/releases/" + name] = content;
        // 2.0.0 is installed with both of its products.
        writeFile(fs::path(PathLayout::get().dataFolder) / "Tess.core_64", engineFile(v2));
        writeFile(installedProductFile("Comp"), "comp 2");
        writeFile(installedProductFile("Verb"), "verb 2");
        // Routes requests through accounts.answer, which handles the getSession, registerEmail and
        // logout targets.
        services.intercept = [this](const RecordedRequest& request) { return accounts.answer(request); };
        services.storeConfiguration();
        // Each window is made a GTK window, so the main window is a real X window that synthetic
        // pointer and key events reach.
        services.start({}, [](const ptr<UI>&) -> ptr<UIWindow> { return ptr<UIWindow>(new UIWindowGtk); });
        ASSERT_TRUE(pumpUntil([&] { return controller().isStartupDone(); }));
        // Clicks sent before the main window's GDK window exists and is viewable would miss it, so
        // SetUp waits for both.
        ASSERT_TRUE(pumpUntil([&] {
            GdkWindow* native
                = gtk_widget_get_window(static_cast<GtkWidget*>(controller().getMainWindow()->getNativeHandle()));
            return native && gdk_window_is_viewable(native);
        }));
    }

    void TearDown() override
    {
        // Checked because SetUp can stop at an assertion before start(); pumping afterwards lets
        // GTK handle the destruction before the watcher stops and files are removed.
        if (services.controller)
            services.controller->getMainWindow()->destroy();
        pumpPending();
        stopFileWatcherService();
        removeInstalledFiles();
    }

    static void removeInstalledFiles()
    {
        fs::remove_all(vst3Folder());
        fs::remove(fs::path(PathLayout::get().dataFolder) / "Tess.core_64");
    }

    static fs::path vst3Folder() { return PathLayout::get().vst3Folder() / "Vostrelind"; }

    SuperSoaker& controller() const { return *services.controller; }

    void click(const UIComponent& component) { clickComponent(input, *controller().getMainWindow(), component); }

    // A screen is laid out and drawn a frame after it is made: a click that
    // came too early is repeated until it has taken effect.
    template <class Done> bool clickUntil(const std::function<const UIComponent&()>& target, Done done)
    {
        // Up to 20 attempts, each waiting up to 1000 ms for the target to have a non-empty rect
        // and up to 1000 ms for done, so a failing call takes about 40 s. target() is called again
        // on each attempt, since the component it returns can change.
        for (int attempt = 0; attempt < 20; ++attempt) {
            pumpUntil([&] { return !target().getWindowRect().isEmpty(); }, 1000);
            click(target());
            if (pumpUntil(done, 1000))
                return true;
        }
        return false;
    }

    // A tab of the top bar, in creation order: "Products", "User", "Update", "Settings", the warning button, "?".
    bool openTab(std::size_t index, InstallerMode mode)
    {
        // The index follows the creation order above; at() throws for an index past the last tab.
        // Done once the controller reports the given mode.
        return clickUntil([&]() -> const UIComponent& { return *controller().getTopBar()->getTabs().at(index); },
            [&] { return controller().getMode() == mode; });
    }

    void type(const std::string& text)
    {
        // The cast through unsigned char keeps a byte above 127 positive instead of sign-extending
        // it to a negative key value.
        for (const char character : text)
            input.tap(static_cast<unsigned char>(character));
        pumpPending();
    }

    // Texts of the visible rows in the screen's order; rows hidden by the preview setting are left
    // out.
    static std::vector<std::wstring> shownRows(const UpdateScreen& screen)
    {
        std::vector<std::wstring> shown;
        for (const ptr<VersionItem>& row : screen.getRows()) {
            if (row->isVisible())
                shown.push_back(row->getLabel()->getText());
        }
        return shown;
    }

    // Puts "|" before each text, so {"a", "b"} gives "|a|b"; this is why the expected notes read
    // "2.0.0: |Second release".
    static std::wstring join(const std::vector<std::wstring>& texts)
    {
        std::wstring joined;
        for (const std::wstring& text : texts)
            joined += L"|" + text;
        return joined;
    }

    // find_if's result is dereferenced unchecked, so the version must be among the rows.
    static const VersionItem& row(const UpdateScreen& screen, std::uint32_t version)
    {
        const auto& rows = screen.getRows();
        return **std::find_if(
            rows.begin(), rows.end(), [version](const auto& each) { return each->getRelease().version == version; });
    }

    // Done only when the executor's task list is empty and the repository reports the given
    // version installed.
    bool waitForRelease(std::uint32_t version)
    {
        return pumpUntil([&] {
            return services.executor->getTasks().empty() && services.repository->getInstalledVersion() == version;
        });
    }

    // Takes a fresh copy of the recorded targets on each call, so it can be polled while the
    // server records more.
    std::size_t requestCount(const std::string& prefix) const
    {
        const std::vector<std::string> targets = services.requestTargets();
        return static_cast<std::size_t>(std::count_if(
            targets.begin(), targets.end(), [&](const std::string& each) { return each.starts_with(prefix); }));
    }

    bool requested(const std::string& package) const { return requestCount("/files/releases/" + package) > 0; }

    // Declared before services, so it is destroyed after it; the intercept services holds calls
    // into accounts through this.
    AccountService accounts;
    ControllerServices services;
    XTestInput input;
};

TEST_F(ServiceScreensWindowTest, UpdateScreenShowsThePreviewsAnotherProcessAllowsAndDowngrades)
{
    // Tab 2 is "Update".
    ASSERT_TRUE(openTab(2, InstallerMode::Update));
    const ptr<UpdateScreen> screen = controller().getUpdateScreen();
    ASSERT_TRUE(screen);
    // A row's text follows its suffix at the next update pass.
    const auto rowsRead = [&](const std::vector<std::wstring>& texts) {
        return pumpUntil([&] { return shownRows(*screen) == texts; }, 5000);
    };
    // With the setting absent the preview row is hidden and 2.0.0 is labelled "Latest".
    EXPECT_TRUE(rowsRead({ L"2.0.0 - Latest - Installed", L"1.0.0" })) << toUtf8(join(shownRows(*screen)));
    // Each shown release has its block of notes, the preview's hidden with its row.
    std::vector<std::wstring> notes;
    for (const ptr<ReleaseInfoItem>& block : screen->getNoteBlocks()) {
        if (block->isVisible())
            notes.push_back(block->getHeading()->getText() + L": " + join(shownTexts(*block->getNotes())));
    }
    EXPECT_EQ(notes, (std::vector<std::wstring> { L"2.0.0: |Second release", L"1.0.0: |First release" }))
        << toUtf8(join(notes));

    // Another process allows the previews while the screen is open.
    const int writer = startProgram("/bin/sh",
        { "-c", R"(printf '{"showPreviewVersions": "true"}' > "$0")",
            (fs::path(PathLayout::get().dataFolder) / "installer.conf").string() });
    ASSERT_EQ(waitForExit(writer), 0);
    // With previews shown, 2.1.0 appears first and 2.0.0's suffix becomes "Latest Stable".
    EXPECT_TRUE(rowsRead({ L"2.1.0 - Preview", L"2.0.0 - Latest Stable - Installed", L"1.0.0" }))
        << toUtf8(join(shownRows(*screen)));
    EXPECT_TRUE(screen->isShowingPreviews());

    // Clicking the older release's row selects it, which shows the button bar with the action
    // button.
    ASSERT_TRUE(clickUntil(
        [&]() -> const UIComponent& { return row(*screen, v1); }, [&] { return screen->getButtonBar()->isVisible(); }));
    EXPECT_EQ(screen->getActionButton()->getLabel()->getText(), L"Downgrade");
    EXPECT_EQ(screen->getMissingProductsWarning()->getLabel()->getText(),
        L"These products are not available in the selected release, and will be uninstalled:\nVerb");
    // Clicking the action button starts the downgrade and leaves the update screen.
    ASSERT_TRUE(clickUntil([&]() -> const UIComponent& { return *screen->getActionButton(); },
        [&] { return controller().getMode() != InstallerMode::Update; }));
    ASSERT_TRUE(waitForRelease(v1));
    // Only 1.0.0's core and Comp packages are fetched; Verb has no 1.0.0 package, so it is removed
    // instead.
    EXPECT_TRUE(requested("core-1.zip"));
    EXPECT_TRUE(requested("comp-1.zip"));
    EXPECT_FALSE(requested("core-2.zip"));
    EXPECT_EQ(readFile(installedProductFile("Comp")), "comp 1");
    EXPECT_FALSE(fs::exists(vst3Folder() / "Verb.vst3"));
    EXPECT_FALSE(services.repository->findPlugin(L"verb")->isInstalled());
}

TEST_F(ServiceScreensWindowTest, UserScreenLogsInATypedAddressAndKeepsAUserWhoseLogOutIsRefused)
{
    // Tab 1 is "User".
    ASSERT_TRUE(openTab(1, InstallerMode::User));
    const ptr<UserScreen> screen = controller().getUserScreen();
    ASSERT_TRUE(screen);
    const auto status = [&] { return screen->getButtonBar()->getText(); };
    const ptr<UI> ui = controller().getMainWindow()->getUI();
    // Clicked until the box has focus, so the typed keys go into it.
    ASSERT_TRUE(clickUntil([&]() -> const UIComponent& { return *screen->getEmailBox(); },
        [&] { return ui->getFocus() == screen->getEmailBox(); }));

    // An address passes with exactly one at sign; this one has two.
    type("x@@y.test");
    input.tap(returnKey);
    ASSERT_TRUE(pumpUntil([&] { return status() == L"Please enter a valid email."; })) << toUtf8(status());

    // Cleared directly, not by keys, before the next address is typed.
    screen->getEmailBox()->setText(L"");
    type("nobody@x.test");
    input.tap(returnKey);
    ASSERT_TRUE(pumpUntil([&] { return status() == L"Email does not match a registered user."; })) << toUtf8(status());
    // A refused address leaves the box enabled for another try.
    EXPECT_TRUE(screen->getEmailBox()->isEnabled());

    screen->getEmailBox()->setText(L"");
    // Typed with leading spaces and a trailing word; the request checked below carries only
    // user%40x.test.
    type("  user@x.test other");
    input.tap(returnKey);
    ASSERT_TRUE(pumpUntil([&] { return requestCount("/data/registerEmail?") == 2; }));
    const std::vector<std::string> targets = services.requestTargets();
    EXPECT_NE(std::find(targets.begin(), targets.end(),
                  std::string("/data/registerEmail?session_id=") + sessionId + "&email=user%40x.test"),
        targets.end());
    // The session is asked for until the link is clicked.
    const std::size_t before = requestCount("/data/getSession?");
    // Two more session requests while unverified show the screen keeps polling and stays in User
    // mode.
    ASSERT_TRUE(pumpUntil([&] { return requestCount("/data/getSession?") >= before + 2; }, 10000));
    EXPECT_EQ(controller().getMode(), InstallerMode::User);

    accounts.verify();
    // After verify() the next poll returns the user and the controller moves to Install mode,
    // within 10 s.
    ASSERT_TRUE(pumpUntil([&] { return controller().getMode() == InstallerMode::Install; }, 10000));
    EXPECT_EQ(status(), L"Successfully verified 'user@x.test'.");

    ASSERT_TRUE(openTab(1, InstallerMode::User));
    // Fetched again rather than reusing screen, and the button is looked up anew on each call
    // below.
    const ptr<UserScreen> again = controller().getUserScreen();
    const auto logOut = [&]() -> const UIComponent& { return *findButtons(again, L"Log Out").at(0); };
    ASSERT_TRUE(pumpUntil([&] { return findButtons(again, L"Log Out").size() == 1; }));
    ASSERT_TRUE(clickUntil(logOut, [&] { return requestCount("/data/logout?") > 0; }));
    ASSERT_TRUE(pumpUntil([&] { return again->getButtonBar()->getText() == L"Could not log out 'user@x.test'."; }))
        << toUtf8(again->getButtonBar()->getText());
    // The refused log-out leaves the one user in the session and its "Log Out" button in place.
    ASSERT_EQ(services.session->getUsers().size(), 1u);
    EXPECT_EQ(findButtons(again, L"Log Out").size(), 1u);
}

TEST_F(ServiceScreensWindowTest, SupportScreenCopiesTheReportAndTheLogWithoutTheSessionId)
{
    // A request that carries the session id and an address, as the log records it.
    ASSERT_TRUE(openTab(1, InstallerMode::User));
    const ptr<UserScreen> userScreen = controller().getUserScreen();
    // requestLogin is called directly; the box is enabled again once the refused request has been
    // answered.
    userScreen->getEmailBox()->setText(L"nobody@x.test");
    userScreen->requestLogin();
    ASSERT_TRUE(pumpUntil([&] { return userScreen->getEmailBox()->isEnabled(); }));

    // Tab 5 is "?", which opens the diagnostics screen.
    ASSERT_TRUE(openTab(5, InstallerMode::Diagnostics));
    const ptr<DiagScreen> screen = controller().getDiagScreen();
    ASSERT_TRUE(screen);
    ClipboardPeer clipboard;
    const auto copyButton
        = [&]() -> const UIComponent& { return *findButtons(screen, L"Copy info to clipboard").at(0); };
    std::string copied;
    // Done when the desktop clipboard holds a report with its "Log:\n" section; copied keeps the
    // last text read.
    ASSERT_TRUE(clickUntil(copyButton, [&] {
        copied = clipboard.read();
        return copied.find("Log:\n") != std::string::npos;
    }));
    EXPECT_EQ(copied, toUtf8(screen->getClipboardText()));
    // The logged registerEmail request has its session id masked as "***" and the address left
    // out.
    EXPECT_NE(copied.find("registerEmail?session_id=***"), std::string::npos) << copied;
    EXPECT_EQ(copied.find(sessionId), std::string::npos) << copied;
    EXPECT_EQ(copied.find("nobody%40x.test"), std::string::npos) << copied;
}

// name becomes the test's name suffix; content is written as installer.conf.
struct UnreadableSetting {
    const char* name;
    const char* content;
};

class PreviewCheckBoxWindowTest : public ServiceScreensWindowTest,
                                  public testing::WithParamInterface<UnreadableSetting> { };

// Every local user can write "installer.conf": a value the setting cannot be
// read from shows no previews, and the check box's clicks replace it and
// bring the previews and take them away again.
TEST_P(PreviewCheckBoxWindowTest, ClicksTakeOverASettingThatCannotBeRead)
{
    // Written before the update tab opens, so the screen starts from the unreadable value.
    const fs::path settings = fs::path(PathLayout::get().dataFolder) / "installer.conf";
    writeFile(settings, GetParam().content);
    ASSERT_TRUE(openTab(2, InstallerMode::Update));
    const ptr<UpdateScreen> screen = controller().getUpdateScreen();
    ASSERT_TRUE(screen);
    const auto checkBox = [&]() -> const UIComponent& { return *screen->getPreviewCheckbox(); };
    const auto rowsRead = [&](const std::vector<std::wstring>& texts) {
        return pumpUntil([&] { return shownRows(*screen) == texts; }, 5000);
    };
    EXPECT_FALSE(screen->isShowingPreviews());
    EXPECT_TRUE(rowsRead({ L"2.0.0 - Latest - Installed", L"1.0.0" })) << toUtf8(join(shownRows(*screen)));

    ASSERT_TRUE(clickUntil(checkBox, [&] { return screen->isShowingPreviews(); }));
    EXPECT_TRUE(rowsRead({ L"2.1.0 - Preview", L"2.0.0 - Latest Stable - Installed", L"1.0.0" }))
        << toUtf8(join(shownRows(*screen)));
    // The click replaces the whole file with formatted JSON holding the string "true".
    EXPECT_EQ(readFile(settings), "{\n    \"showPreviewVersions\": \"true\"\n}\n");

    ASSERT_TRUE(clickUntil(checkBox, [&] { return !screen->isShowingPreviews(); }));
    EXPECT_TRUE(rowsRead({ L"2.0.0 - Latest - Installed", L"1.0.0" })) << toUtf8(join(shownRows(*screen)));
    EXPECT_EQ(readFile(settings), "{\n    \"showPreviewVersions\": \"false\"\n}\n");
    // Toggling previews keeps the update screen open.
    EXPECT_EQ(controller().getMode(), InstallerMode::Update);
}

// A number, an object, and a file whose top level is a bare number instead of an object.
INSTANTIATE_TEST_SUITE_P(UnreadableSettings, PreviewCheckBoxWindowTest,
    testing::Values(UnreadableSetting { "Number", R"({"showPreviewVersions": 5})" },
        UnreadableSetting { "Object", R"({"showPreviewVersions": {"x": "1"}})" },
        UnreadableSetting { "BareNumber", "5" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
