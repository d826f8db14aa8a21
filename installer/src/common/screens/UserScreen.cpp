/*
 * Manages logins on this computer. It lists the session's users with Log Out buttons and offers an
 * email field whose Send button asks the server to email a verification link. It then polls the
 * session until that address appears. Each attempt increments login; completion handlers capture
 * that number, and replies that fail isCurrentLogin are ignored. pending marks an attempt under
 * way: it makes timer ticks re-request the session and keeps inputs disabled when other session
 * syncs finish. The button bar carries the status text and hides when the text is empty.
 */
#include "common/screens/UserScreen.h"

#include "common/account/AffiliateManager.h"
#include "common/account/ServerApi.h"
#include "common/platform/Shell.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/EdgeScrollbar.h"
#include "common/screens/InstallerStyles.h"
#include "common/screens/PollTimer.h"
#include "common/system/ErrorHandler.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"
#include "common/system/TextHelpers.h"
#include "common/ui/EditBox.h"
#include "common/ui/HoverFadeContainer.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/ScrollableEditBox.h"
#include "common/ui/Scroller.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"
#include "common/ui/UI.h"
#include "common/wexon/Parser.h"

#include <algorithm>
#include <cmath>

namespace vld {

namespace {

// Delay before the next session poll when a poll has not yet found the address.
constexpr int pollDelayMs = 2000;

const wchar_t* const helpText
    = L"Enter the email of an existing Vostrelind account.\nYou should have a verification link in your inbox "
      L"shortly.\n\nYou can have multiple users logged in on the same computer, but check the EULA for usage details.";

// The service's refusal of an address it does not know.
bool isUnknownEmailReply(const std::string& body)
{
    // Returns true only when the body decodes to an object whose error_code equals
    // "unknown_email". Bodies that fail to decode, or are not objects, count as other failures.
    Result<wexon::Node> decoded = wexon::decode(body);
    if (!decoded || !decoded.value().isObject())
        return false;
    const wexon::Node::Object& reply = decoded.value().asObject();
    const auto code = reply.find("error_code");
    return code != reply.end() && code->second.equals("unknown_email");
}

} // namespace

// A null pollTimer falls back to a main-loop timer.
UserScreen::UserScreen(ptr<AffiliateManager> affiliateManager, ptr<PluginRepository> repository,
    ptr<ServerApi> serverApi, ptr<Session> session, ptr<ErrorHandler> errorHandler, ptr<PollTimer> pollTimer)
    : affiliateManager(std::move(affiliateManager))
    , repository(std::move(repository))
    , serverApi(std::move(serverApi))
    , session(std::move(session))
    , errorHandler(std::move(errorHandler))
    , userList(makePtr<VListContainer>())
    , buttonBar(makePtr<ButtonBar>())
    , pollTimer(pollTimer ? std::move(pollTimer) : makeMainLoopPollTimer())
{
    // Moves focus to the email box every time the screen is attached.
    onAttached.connect(sharedFromRaw(this), [this](UIComponent&, const ptr<UI>& ui) { ui->setFocus(emailBox); });
    setBackgroundColor(0xff222222);
    // A tick requests the session again only while an attempt is pending.
    this->pollTimer->tick().then(this, &UserScreen::onPollTimer);

    const ptr<VListContainer> frame = addChild(makePtr<VListContainer>());
    frame->setMargin(0);
    frame->setSpacing(10);

    const ptr<Scroller> scroller = frame->addChild(makePtr<Scroller>(Orientation::vertical));
    scroller->setMargin(0);
    addEdgeScrollbar(scroller);
    scroller->getContent()->setHorizontalAlignment(Alignment::fill);
    const ptr<VListContainer> content = scroller->getContent()->addChild(makePtr<VListContainer>());
    content->setHorizontalAlignment(Alignment::fill);
    content->setPaddingTop(40);
    content->setTabGroup(true);

    const ptr<HListContainer> titleRow = content->addChild(makePtr<HListContainer>());
    titleRow->setHorizontalAlignment(Alignment::fill);
    const ptr<Label> title = titleRow->addChild(makePtr<Label>());
    title->setHorizontalAlignment(Alignment::fill);
    title->setMargin(20, 65, 20, 65);
    title->setStyles(titleTextStyle());
    title->setText(L"User Management");

    userList->setHorizontalAlignment(Alignment::fill);
    content->addChild(userList);
    content->addChild(buildLoginPanel());

    buttonBar->setHorizontalAlignment(Alignment::fill);
    frame->addChild(buttonBar);
    cancelButton = buttonBar->addButton(true);
    cancelButton->setText(L"Cancel");
    // Cancel is shown only while a login attempt runs.
    cancelButton->setVisible(false, true);
    cancelButton->clicked.then(this, &UserScreen::onCancelClicked);
    okButton = buttonBar->addButton(true);
    okButton->setText(L"Ok");
    okButton->clicked.then(this, &UserScreen::onOkClicked);

    // helpAnchor is assigned in buildLoginPanel, so this call must follow it.
    addHelpPopup(helpAnchor, helpText);

    // An empty status hides the button bar at start.
    setStatus(L"", true);
    updateUserList();
}

UserScreen::~UserScreen() = default;

// Builds the caption, help mark, email box and Send button, and stores helpAnchor, emailBox and
// sendButton in members.
ptr<UIComponent> UserScreen::buildLoginPanel()
{
    const ptr<HListContainer> panel = makePtr<HListContainer>();
    panel->setHorizontalAlignment(Alignment::fill);
    panel->setSpacing(80);
    panel->setMargin(20, 65, 100, 65);
    const ptr<VListContainer> column = panel->addChild(makePtr<VListContainer>());
    column->setHorizontalAlignment(Alignment::fill);
    column->setMarginTop(20);
    column->setMarginBottom(20);

    const ptr<HListContainer> heading = column->addChild(makePtr<HListContainer>());
    const ptr<Label> caption = heading->addChild(makePtr<Label>());
    caption->setStyles(bodyTextStyle());
    caption->setText(L"User Email");
    helpAnchor = heading->addChild(makePtr<UIComponent>());
    helpAnchor->setVerticalAlignment(Alignment::center);
    const ptr<Label> mark = helpAnchor->addChild(makePtr<Label>());
    mark->setMarginLeft(5);
    mark->setStyles(standardTextStyle());
    mark->setTextAlignment(Alignment::center);
    mark->setBorderColor(0xffffffff);
    mark->setBorderWidth(1.1f);
    mark->setCornerRadius(100);
    mark->setFixedSize(13, 13);
    mark->setText(L"?");

    const ptr<ScrollableEditBox> box = column->addChild(makePtr<ScrollableEditBox>());
    box->setMarginTop(2);
    box->setBackgroundColor(0xffffffff);
    box->setStyle<styles::SelectionBackgroundColor>(0xffa0a0a0);
    box->setStyles(bodyTextStyle());
    box->setStyle<styles::TextColor>(0xff000000);
    box->setHorizontalAlignment(Alignment::fill);
    box->setFixedHeight(30);
    emailBox = box->getEditBox();
    emailBox->setPadding(4, 0, 4, 8);
    emailBox->setPassThroughKeys(EditBox::passEnter | EditBox::passTab);
    emailBox->keyEventSlot(KeyEventType::keyDown, EventPhase::targetAndBubbling)
        .connect(sharedFromRaw(this), [this](KeyEvent& event) {
            // Enter sends only while the Send button is enabled, so it does nothing during an
            // attempt.
            if (event.keyCode == KeyCode::enter && sendButton->isEnabled())
                requestLogin();
        });

    sendButton = column->addChild(makePtr<TextButton>());
    sendButton->setMarginTop(10);
    sendButton->setMarginRight(11);
    sendButton->setPadding(5, 20, 5, 20);
    sendButton->setStyles(primaryButtonStyle());
    sendButton->setHorizontalAlignment(Alignment::center);
    sendButton->setText(L"Send Verification Email");
    sendButton->clicked.then(this, &UserScreen::requestLogin);
    return panel;
}

// Puts the popup in a clipping layer that takes no hits, so the bubble never catches the mouse.
// The popup fades with hover over the anchor and is placed again on each hover.
void UserScreen::addHelpPopup(const ptr<UIComponent>& anchor, const std::wstring& text)
{
    const ptr<UIComponent> layer = addChild(makePtr<UIComponent>());
    layer->setMargin(30);
    layer->setContentSizeMode(ContentSizeMode::clipContent);
    layer->setKeepChildrenInside(true);
    layer->setHitTestable(false);
    layer->setChildrenHitTestable(false);

    helpPopup = layer->addChild(makePtr<HoverFadeContainer>());
    helpPopup->setHoverSource(anchor);
    const ptr<UIComponent> bubble = helpPopup->addChild(makePtr<UIComponent>());
    bubble->setBackgroundColor(0xff222222);
    bubble->setBorderColor(0xffffffff);
    bubble->setPadding(8, 12, 8, 12);
    const ptr<Label> label = bubble->addChild(makePtr<Label>());
    label->setText(text);

    helpHover.attach(anchor);
    helpHover.onHover.then(this, &UserScreen::placeHelpPopup);
}

// Each time the mouse comes: centred on the mark, its top 25 below the
// mark's top, and kept inside the layer.
void UserScreen::placeHelpPopup()
{
    if (!helpHover.isHovered())
        return;
    const Rect anchorRect = helpAnchor->getWindowRect();
    // For example, a mark 13 wide at left 200 with a popup 113 wide gives a left edge of 200 +
    // round((13 - 113) * 0.5) = 150.
    const Point place { anchorRect.left + std::round((anchorRect.width() - helpPopup->getSize().width) * 0.5f),
        anchorRect.top + 25 };
    helpPopup->setMarginLeftTop(helpPopup->getParent()->windowToLocal(place));
}

// Ok stays hidden while Cancel is shown, whatever showOk says. Empty text hides the whole bar, so
// setStatus(L"", true) dismisses the status.
void UserScreen::setStatus(const std::wstring& text, bool showOk)
{
    const bool cancelShown = cancelButton->isVisible();
    buttonBar->setText(text);
    okButton->setVisible(showOk && !cancelShown, true);
    buttonBar->setVisible(!text.empty(), true);
}

void UserScreen::onOkClicked()
{
    setStatus(L"", true);
}

void UserScreen::onCancelClicked()
{
    endLogin();
    setStatus(L"", true);
}

// Returns to the idle state: clears pending, so ticks stop polling, and restores the buttons and
// inputs. The login counter is left unchanged.
void UserScreen::endLogin()
{
    pendingEmail.clear();
    pending = false;
    cancelButton->setVisible(false, true);
    okButton->setVisible(true, false);
    buttonBar->setBusy(false);
    setInputsEnabled(true);
}

void UserScreen::setInputsEnabled(bool enabled)
{
    emailBox->setEnabled(enabled);
    sendButton->setEnabled(enabled);
}

bool UserScreen::isLoggedIn(const std::wstring& email) const
{
    const std::vector<SessionUser>& users = session->getUsers();
    return std::any_of(users.begin(), users.end(), [&email](const SessionUser& user) { return user.email == email; });
}

// Uses the first piece of the field split on spaces and requires exactly one '@' in it. An address
// that is already logged in is refused before any request.
void UserScreen::requestLogin()
{
    const std::vector<std::wstring> pieces = split(emailBox->getText(), L' ', true, true);
    const std::wstring address = pieces.empty() ? std::wstring() : pieces.front();
    if (std::count(address.begin(), address.end(), L'@') != 1) {
        setStatus(L"Please enter a valid email.", true);
        return;
    }
    if (isLoggedIn(address)) {
        setStatus(L"User '" + address + L"' already logged in.", true);
        return;
    }
    buttonBar->setBusy(true);
    setStatus(L"Requesting activation...", false);
    okButton->setVisible(false, true);
    cancelButton->setVisible(true, false);
    setInputsEnabled(false);
    pendingEmail = address;
    // New attempt number, captured by both completion handlers below.
    ++login;

    serverApi->registerEmail(session->getSessionId(), address)
        ->finished.connect(sharedFromRaw(this),
            [this, forLogin = login](Task& request) { onLoginRequestCompleted(request, forLogin); });
    // Polling starts right away, alongside the registration request.
    requestSessionUpdate();
}

void UserScreen::onLoginRequestCompleted(Task& request, std::uint64_t forLogin)
{
    if (!isCurrentLogin(forLogin))
        return;
    // Success keeps the attempt pending, and polling goes on until the address is verified.
    if (request.getState() == TaskState::Succeeded) {
        setStatus(L"An email has been sent to '" + pendingEmail + L"' with an activation link. Click it to continue...",
            true);
        return;
    }
    // A failed request is read as a RequestActivationFuture to reach the raw response body.
    const auto& future = static_cast<const RequestActivationFuture&>(request);
    const bool unknownEmail = isUnknownEmailReply(future.getRequest()->getResponse());
    // Either way the login is over: the status says why, and the inputs take a new address.
    endLogin();
    if (unknownEmail) {
        setStatus(L"Email does not match a registered user.", true);
        return;
    }
    errorHandler->reportError(
        Severity::Recoverable, Error(L"Unable to send activation.").withCause(request.getError()));
    setStatus(L"Unable to send activation.", true);
}

// Sets pending and sends the reply to pollVerification, tagged with the current attempt number.
void UserScreen::requestSessionUpdate()
{
    pending = true;
    serverApi->getSession(session->getSessionId(), affiliateManager->code, false)
        ->finished.connect(
            sharedFromRaw(this), [this, forLogin = login](Task& request) { pollVerification(request, forLogin); });
}

void UserScreen::onPollTimer()
{
    if (pending)
        requestSessionUpdate();
}

// A successful reply updates the session even for a stale attempt; the rest applies only to the
// current one. A failed or unverified poll restarts the timer, so polling retries. Once the
// address appears, the attempt ends, the field is cleared and onDone(true) is emitted.
void UserScreen::pollVerification(Task& request, std::uint64_t forLogin)
{
    if (request.getState() == TaskState::Succeeded)
        session->update(static_cast<const GetSessionFuture&>(request).getSession());
    if (!isCurrentLogin(forLogin))
        return;
    if (!isLoggedIn(pendingEmail)) {
        pollTimer->start(pollDelayMs);
        return;
    }
    // Copied first because endLogin clears pendingEmail.
    const std::wstring verified = pendingEmail;
    endLogin();
    emailBox->setText(L"");
    setStatus(L"Successfully verified '" + verified + L"'.", true);
    updateUserList();
    onDone.emit(true);
}

// Rebuilds the list from the session, alternating the tint starting with the first panel. It then
// adds an intro text whose wording depends on whether anyone is logged in; the register link goes
// to onLinkClicked.
void UserScreen::updateUserList()
{
    userList->removeAllChildren();
    bool tinted = true;
    for (const SessionUser& user : session->getUsers()) {
        userList->addChild(buildUserPanel(user, tinted));
        tinted = !tinted;
    }

    const ptr<VListContainer> intro = userList->addChild(makePtr<VListContainer>());
    intro->setHorizontalAlignment(Alignment::fill);
    intro->setMargin(0, 65, 0, 65);
    const ptr<Label> text = intro->addChild(makePtr<Label>());
    text->setMarginTop(60);
    text->setHorizontalAlignment(Alignment::fill);
    text->setTextAlignment(Alignment::start);
    text->setWrapMode(WrapMode::wrap);
    if (session->getUsers().empty()) {
        text->setText(L"Log in with the email of your Vostrelind account to use your products on this computer.\n"
                      L"No account? [c=register|Register here].");
        text->linkClicked.then(this, &UserScreen::onLinkClicked);
    } else {
        text->setText(L"To log in a further account, enter its email below.");
    }
}

ptr<VListContainer> UserScreen::buildUserPanel(const SessionUser& user, bool tinted)
{
    const ptr<VListContainer> panel = makePtr<VListContainer>();
    panel->setPadding(40, 65, 40, 65);
    panel->setSpacing(10);
    panel->setHorizontalAlignment(Alignment::fill);
    if (tinted)
        panel->setBackgroundColor<styles::TextColor>({}, [](Color color) { return (color & 0x00ffffff) | 0x08000000; });

    const ptr<HListContainer> row = panel->addChild(makePtr<HListContainer>());
    row->setHorizontalAlignment(Alignment::fill);
    const ptr<Label> name = row->addChild(makePtr<Label>());
    name->setHorizontalAlignment(Alignment::fill);
    name->setStyles(hugeTextStyle());
    name->setTextAlignment(Alignment::start);
    name->setWrapMode(WrapMode::ellipsis);
    // Names and addresses come from the service: brackets in them are text, not links.
    name->setMarkupEnabled(false);
    name->setText(user.name + L" - " + user.email);

    const ptr<TextButton> logOut = row->addChild(makePtr<TextButton>());
    logOut->setStyles(linkTextStyle());
    logOut->setContentAlignment(Alignment::center);
    logOut->setText(L"Log Out");
    // Captures the user id by value, so the button acts on that user even after the session
    // changes.
    logOut->clicked.then(sharedFromRaw(this), [this, id = user.id] { logoutUser(id); });
    return panel;
}

void UserScreen::onLinkClicked(Label&, const std::wstring& tag)
{
    if (tag == L"register")
        shellOpen(PathLayout::get().webBaseUrl + L"profile/login?tab=register");
}

// Finds the user by id; an unknown id or an empty email does nothing. The server's reply is
// handled by onSessionSynced, and the status is then decided by checking the session again.
void UserScreen::logoutUser(const std::wstring& userId)
{
    const std::vector<SessionUser>& users = session->getUsers();
    const auto user
        = std::find_if(users.begin(), users.end(), [&userId](const SessionUser& each) { return each.id == userId; });
    if (user == users.end() || user->email.empty())
        return;
    const std::wstring email = user->email;
    // The session id tells the service which accounts stay logged in.
    serverApi->logout(session->getSessionId(), email)
        ->finished.connect(sharedFromRaw(this), [this, email](Task& request) {
            onSessionSynced(request);
            // A refusal, or a reply that still lists the account, leaves it logged in.
            setStatus(
                isLoggedIn(email) ? L"Could not log out '" + email + L"'." : L"Logged out '" + email + L"'.", true);
        });
}

// A successful reply is read as a GetSessionFuture and updates the session; a failure only
// notifies listeners. The bar text is cleared without hiding the bar, so the caller's setStatus
// decides what shows next.
void UserScreen::onSessionSynced(Task& request)
{
    if (request.getState() == TaskState::Succeeded)
        session->update(static_cast<const GetSessionFuture&>(request).getSession());
    else
        session->notifyChanged();
    // A login under way keeps its busy bar and disabled inputs until it ends.
    if (!pending) {
        buttonBar->setBusy(false);
        setInputsEnabled(true);
    }
    buttonBar->setText(L"");
    updateUserList();
}

} // namespace vld
