#pragma once
// The accounts of the maker's web service that are logged in on this
// computer (the users of the shared session), with a "Log Out" link each, and
// the panel that logs a further account in by e-mail verification: the
// service mails a link to the address, and the screen asks for the session
// again 2000 ms after each reply until the address is among its users.
//
// Main thread only. Every handler is tied to the screen's lifetime, so a
// reply that arrives after the screen was dropped changes nothing.

#include "common/system/Event.h"
#include "common/ui/HoverHandler.h"
#include "common/ui/UIComponent.h"

#include <cstdint>
#include <string>

namespace vld {

class AffiliateManager;
class ButtonBar;
class EditBox;
class ErrorHandler;
class HoverFadeContainer;
class Label;
class PluginRepository;
class PollTimer;
class ServerApi;
class Session;
class Task;
class TextButton;
class VListContainer;
struct SessionUser;

class UserScreen : public UIComponent {
public:
    // The session poll waits on the poll timer, the main loop's unless given.
    UserScreen(ptr<AffiliateManager> affiliateManager, ptr<PluginRepository> repository, ptr<ServerApi> serverApi,
        ptr<Session> session, ptr<ErrorHandler> errorHandler, ptr<PollTimer> pollTimer = {});
    ~UserScreen() override;

    // Fired with true when an address has been verified.
    EventSlot<bool>& done() { return onDone; }

    void requestLogin();
    void logoutUser(const std::wstring& userId);

    bool isPending() const { return pending; }
    const ptr<ButtonBar>& getButtonBar() const { return buttonBar; }
    const ptr<TextButton>& getCancelButton() const { return cancelButton; }
    const ptr<TextButton>& getOkButton() const { return okButton; }
    const ptr<TextButton>& getSendButton() const { return sendButton; }
    const ptr<VListContainer>& getUserList() const { return userList; }
    const ptr<EditBox>& getEmailBox() const { return emailBox; }
    const ptr<UIComponent>& getHelpAnchor() const { return helpAnchor; }
    const ptr<HoverFadeContainer>& getHelpPopup() const { return helpPopup; }

private:
    void setStatus(const std::wstring& text, bool showOk);
    void updateUserList();
    // Each reply carries the number of the login it was sent for.
    void onLoginRequestCompleted(Task& request, std::uint64_t forLogin);
    void requestSessionUpdate();
    void onPollTimer();
    void pollVerification(Task& request, std::uint64_t forLogin);
    bool isCurrentLogin(std::uint64_t forLogin) const { return pending && forLogin == login; }
    void onOkClicked();
    void onCancelClicked();
    void setInputsEnabled(bool enabled);
    void onLinkClicked(Label& label, const std::wstring& tag);
    void onSessionSynced(Task& request);
    void addHelpPopup(const ptr<UIComponent>& anchor, const std::wstring& text);
    void placeHelpPopup();
    ptr<UIComponent> buildLoginPanel();
    ptr<VListContainer> buildUserPanel(const SessionUser& user, bool tinted);
    // Back to idle once a login has ended, whichever way.
    void endLogin();
    bool isLoggedIn(const std::wstring& email) const;

    Event<bool> onDone;
    ptr<AffiliateManager> affiliateManager;
    ptr<PluginRepository> repository;
    ptr<ServerApi> serverApi;
    ptr<Session> session;
    ptr<ErrorHandler> errorHandler;
    ptr<TextButton> cancelButton;
    ptr<TextButton> okButton;
    ptr<TextButton> sendButton;
    ptr<VListContainer> userList;
    ptr<EditBox> emailBox;
    ptr<UIComponent> helpAnchor;
    ptr<HoverFadeContainer> helpPopup;
    ptr<ButtonBar> buttonBar;
    bool pending = false;
    // Counts the logins started. A cancelled login's request may still be
    // answered while the next one waits; its reply must not act on that one.
    std::uint64_t login = 0;
    std::wstring pendingEmail;
    ptr<PollTimer> pollTimer;
    HoverHandler helpHover;
};

} // namespace vld
