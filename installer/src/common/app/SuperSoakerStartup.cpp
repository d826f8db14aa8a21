// The start-up flow: from the catalogue through the agreement, the session,
// the install claim and the configuration to the first screen. Steps that wait
// return to the message loop and are resumed by the event they wait for.

#include "common/app/SuperSoaker.h"

#include "common/account/AffiliateManager.h"
#include "common/account/ServerApi.h"
#include "common/app/CommandLine.h"
#include "common/app/StartupInfo.h"
#include "common/engine/Configuration.h"
#include "common/engine/PluginRepository.h"
#include "common/screens/ConfigurationScreen.h"
#include "common/screens/EulaScreen.h"
#include "common/screens/FixScreen.h"
#include "common/screens/TopBar.h"
#include "common/system/Log.h"
#include "common/system/Session.h"

namespace vld {

namespace {

// More accounts than anyone logs in with: the session is no longer trusted.
constexpr std::size_t maximumSessionUsers = 10;

} // namespace

void SuperSoaker::enterStartupFlow()
{
    logInfoLine(L"Startup: Load repository");
    loadingOverlay->setVisibility(Visibility::visible);
    // The repository reports a failed load itself, once and as fatal: the flow just ends.
    const ptr<PluginReloadTask> task = repository->reload();
    if (!task)
        return;
    if (hasEnded(task->getState())) {
        if (task->getState() == TaskState::Succeeded)
            showEula();
        return;
    }
    task->finished.connect(sharedFromRaw(this), [this](Task& ended) {
        if (ended.getState() == TaskState::Succeeded)
            showEula();
    });
}

void SuperSoaker::showEula()
{
    if (configuration->stored) {
        startupLoadSession();
        return;
    }
    logInfoLine(L"Startup: Show EULA");
    loadingOverlay->setVisibility(Visibility::collapsed);
    showEulaScreen()->accepted().then(this, &SuperSoaker::startupLoadSession);
}

ptr<EulaScreen> SuperSoaker::showEulaScreen()
{
    if (!eulaScreen) {
        showScreen(InstallerMode::Eula);
        eulaScreen = makePtr<EulaScreen>();
        addScreen(eulaScreen);
    }
    return eulaScreen;
}

void SuperSoaker::startupLoadSession()
{
    logInfoLine(L"Startup: Load session");
    loadingOverlay->setVisibility(Visibility::visible);
    // The web service is not asked when the catalogue could not be downloaded either.
    if (repository->isLoadedFromCache()) {
        checkSession();
        return;
    }
    if (pendingSessionRequest) {
        logInfoLine(L"Startup: Load session, pendingSessionData set.");
        return;
    }
    sanitizeSession(session);
    pendingSessionRequest = serverApi->getSession(session->getSessionId(), affiliateManager->code, false);
    pendingSessionRequest->finished.connect(sharedFromRaw(this), [this](Task&) {
        const ptr<GetSessionFuture> request = std::move(pendingSessionRequest);
        processSessionData(request);
        startupCheckForInstallId();
    });
}

void SuperSoaker::processSessionData(ptr<GetSessionFuture> request)
{
    // A failed request leaves the session as it was, unreported.
    if (request->getState() == TaskState::Succeeded)
        session->update(request->getSession());
}

void SuperSoaker::startupCheckForInstallId()
{
    logInfoLine(L"Startup: Check for install id");
    loadingOverlay->setVisibility(Visibility::collapsed);
    const std::wstring installId = findInstallId(startupInfo->arguments);
    if (installId.empty()) {
        checkSession();
        return;
    }
    logInfoLine(L"Startup: Claim install");
    pendingClaim = serverApi->claimInstall(session->getSessionId(), installId);
    pendingClaim->finished.connect(sharedFromRaw(this), [this](Task&) {
        const ptr<ClaimInstallFuture> claim = std::move(pendingClaim);
        // A failed claim is not reported: the flow goes on with the session as it was.
        if (claim->getState() == TaskState::Succeeded)
            session->update(claim->getSession());
        checkSession();
    });
}

void SuperSoaker::checkSession()
{
    logInfoLine(L"Startup: Check session");
    sanitizeSession(session);
    loadingOverlay->setVisibility(Visibility::collapsed);
    checkConfig();
}

void SuperSoaker::sanitizeSession(ptr<Session> target)
{
    if (target->getUsers().size() <= maximumSessionUsers)
        return;
    // The session id is a credential, and every local user can read the log.
    logWarningLine(L"Sanitizing session ***");
    target->clear();
    errorHandler->reportError(Severity::Recoverable, Error(L"Please reauthorize your installer."));
}

void SuperSoaker::checkConfig()
{
    logInfoLine(L"Startup: Check config");
    if (configuration->stored) {
        logInfoLine(L"Startup: Go to main");
        goToMain();
        pollInstancePipe();
        return;
    }
    loadingOverlay->setVisibility(Visibility::collapsed);
    logInfoLine(L"Startup: Show config");
    // Runs after saveConfiguration; a write that failed keeps the screen up.
    showConfigurationScreen(true)->done().connect(sharedFromRaw(this), [this](const Configuration&) {
        if (configuration->stored)
            goToMain();
    });
}

void SuperSoaker::goToMain()
{
    const bool oldBundleFound
        = FixScreen::detectIssues(repository, commandClient, configuration, dataLoader, true, false);
    topBar->refresh();
    if (oldBundleFound) {
        showFixScreen(!startupDone);
        return;
    }
    topBar->refresh();
    startupDone = true;
    showScreen(InstallerMode::Install);
}

} // namespace vld
