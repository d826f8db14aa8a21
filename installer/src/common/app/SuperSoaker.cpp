/*
 * Builds and runs the controller of the window program. The constructor takes the shared services,
 * listens for reported errors, loads the stored configuration from the data folder, may clear the
 * session, starts polling the hand-over socket, builds the main window and then enters the
 * start-up flow. The root holds the top bar, the content area (the product list, with later
 * screens added over it) and a collapsed loading overlay, added in that order. Reported errors
 * open at most one dialog at a time. Handed-over arguments only pile up in pendingArguments.
 */
#include "common/app/SuperSoaker.h"

#include "common/app/CommandLine.h"
#include "common/app/ProcessEntry.h"
#include "common/app/StartupInfo.h"
#include "common/engine/Configuration.h"
#include "common/screens/ErrorDialog.h"
#include "common/screens/InstallerStyles.h"
#include "common/screens/LoadingIcon.h"
#include "common/screens/MainScreen.h"
#include "common/screens/TopBar.h"
#include "common/system/NamedPipe.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"
#include "common/ui/PopupHost.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/UIWindow.h"
#include "common/ui/WindowGeometry.h"

#include <boost/filesystem/path.hpp>

namespace vld {

namespace {

// The opening size when the work area allows it, and the smallest size the root may be resized to.
// Both go to openingSize together with the work area and the scale.
constexpr Size designedSize { 1425, 675 };
constexpr Size minimumSize { 1000, 400 };

// Grey at half the luminance weights, at half opacity: how disabled controls look.
ColorMatrix disabledColorMatrix()
{
    ColorMatrix matrix;
    matrix.values
        = { 0.15f, 0.295f, 0.055f, 0, 0, 0.15f, 0.295f, 0.055f, 0, 0, 0.15f, 0.295f, 0.055f, 0, 0, 0, 0, 0, 0.5f, 0 };
    return matrix;
}

} // namespace

SuperSoaker::SuperSoaker(ptr<ErrorHandler> errorHandler, ptr<ServerApi> serverApi, ptr<TaskExecutor> executor,
    ptr<StartupInfo> startupInfo, ptr<AffiliateManager> affiliateManager, ptr<NamedPipe> instancePipe,
    ptr<Configuration> configuration, ptr<Session> session, ptr<PluginRepository> repository,
    ptr<UsageTester> usageTester, ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader,
    const MainWindowFactory& makeWindow)
    : errorHandler(std::move(errorHandler))
    , serverApi(std::move(serverApi))
    , executor(std::move(executor))
    , startupInfo(std::move(startupInfo))
    , affiliateManager(std::move(affiliateManager))
    , instancePipe(std::move(instancePipe))
    , configuration(std::move(configuration))
    , session(std::move(session))
    , repository(std::move(repository))
    , usageTester(std::move(usageTester))
    , commandClient(std::move(commandClient))
    , dataLoader(std::move(dataLoader))
{
    this->errorHandler->errorReported().then(this, &SuperSoaker::onError);

    // The path is kept because storeConfiguration writes back to it and names it in its error.
    configurationPath = (boost::filesystem::path(PathLayout::get().dataFolder) / "vostreLind.conf").wstring();
    *this->configuration = Configuration::load(configurationPath);

    // The session is cleared before enterStartupFlow runs, so the flow never sees the old session.
    if (hasArgument(this->startupInfo->arguments, L"--resetSession"))
        this->session->clear();

    // Polling starts before the window exists, so arguments from later instances are collected
    // during the start-up flow too.
    timer.tick().then(this, &SuperSoaker::pollInstancePipe);
    timer.start(200, true);
    // Only connected here; dropScreen starts it with a zero delay, so retired screens are released
    // on a later turn of the loop.
    retireTimer.tick().then(this, &SuperSoaker::releaseRetiredScreens);

    // The window and its fixed parts must exist before the start-up flow, which shows screens into
    // it.
    initUi(makeWindow);
    enterStartupFlow();
}

SuperSoaker::~SuperSoaker() = default;

void SuperSoaker::initUi(const MainWindowFactory& makeWindow)
{
    // The UI is made before the window because the factory needs it. The window is only created
    // further down, after the root has its size.
    ui = makePtr<UI>();
    const ptr<UIRoot>& root = ui->getRoot();
    mainWindow = makeWindow(ui);
    // On a screen smaller than the design the window opens as large as the
    // work area allows: edges off the screen would hide the top bar's ends
    // and the bar's buttons where no window manager moves the window.
    root->setFixedSize(openingSize(designedSize, minimumSize, mainWindow->getWorkAreaSize(), mainWindow->getScale()));
    root->setMinSize(minimumSize);
    root->setBackgroundColor(0xFF000000);
    root->setKeepChildrenInside(true);

    mainWindow->create(UIWindow::WindowType::normal, UIWindow::resizable, nullptr, ui);
    mainWindow->setTitle(L"Vostrelind Installer");
    mainWindow->setIcon(L"installer.ico");
    mainWindow->centerOnMonitor();
    // The window destroys itself on a close request; no question is asked and no task awaited.
    mainWindow->destroyed.then(sharedFromRaw(this), [] { quitApplication(); });
    mainWindow->bringToFront();

    root->setStyle<styles::TextColor>(0xFFFFFFFF);
    root->setStyle<styles::TextColorHover>(0xFF969696);
    root->setStyle<styles::MainBackgroundColor>(0xFF8D8D8D);
    root->setStyle<styles::EncoderColor>(0xFFA4A4A4);
    root->setStyle<styles::DisabledColorMatrix>(disabledColorMatrix());
    root->setStyle<styles::TextTypeFace>(L"Calibri");
    root->setStyles(bodyTextStyle());

    // This comes before the screens are made. currentMode starts at Done, so this is a real change
    // that announces Loading. mainScreen is still null, so the selection clear is skipped, and the
    // issue check does not run because Done is not Progress.
    showScreen(InstallerMode::Loading);

    topBar = makePtr<TopBar>(sharedFromRaw(this), repository);
    topBar->setHorizontalAlignment(Alignment::fill);
    root->addChild(topBar);

    content = makePtr<UIComponent>();
    content->setMargin(54, 0, 0, 0);
    mainScreen = makePtr<MainScreen>(
        sharedFromRaw(this), commandClient, configuration, repository, executor, dataLoader, usageTester, errorHandler);
    mainScreen->setHorizontalAlignment(Alignment::fill);
    mainScreen->setVerticalAlignment(Alignment::fill);
    content->addChild(mainScreen);
    root->addChild(content);

    // Added to the root last and collapsed; its half-transparent black covers the screens while it
    // is made visible.
    loadingOverlay = makePtr<UIComponent>();
    loadingOverlay->setMargin(0);
    loadingIcon = makePtr<LoadingIcon>();
    loadingIcon->setHorizontalAlignment(Alignment::center);
    loadingIcon->setVerticalAlignment(Alignment::center);
    loadingIcon->setText(L"Loading...");
    loadingOverlay->addChild(loadingIcon);
    loadingOverlay->setVisibility(Visibility::collapsed);
    loadingOverlay->setBackgroundColor(0x80000000);
    root->addChild(loadingOverlay);
}

void SuperSoaker::onError(Severity severity, const Error& error)
{
    // While the previous dialog is alive, later errors are dropped, not queued.
    if (!errorDialog.expired())
        return;
    // Only Fatal passes true to the dialog; every other severity passes false.
    const ptr<ErrorDialog> dialog = makePtr<ErrorDialog>(error, severity == Severity::Fatal);
    // A weak pointer, so the overlay alone keeps the dialog. Once it is gone, expired() lets the
    // next error open a new dialog.
    errorDialog = dialog;
    // The overlay takes the mouse, so the screens behind it cannot be used; it holds the dialog.
    PopupHost::createOverlay(ui->getRoot(), dialog, 0, 0x80000000);
}

void SuperSoaker::pollInstancePipe()
{
    // The socket is created on the first poll and again whenever it is found closed. The size
    // limit is set before create.
    if (instancePipe->getState() == NamedPipeState::Closed) {
        instancePipe->setMaximumMessageSize(handOverMessageLimit);
        instancePipe->create(handOverPipeName, NamedPipeMode::Read);
    }
    std::string message;
    // At most one message per tick; with nothing to read the poll ends until the next tick.
    if (!instancePipe->read(message))
        return;
    // Appended in order, so the oldest argument stays at the front; a message that parses to
    // nothing adds nothing.
    for (std::wstring& argument : parseHandOverMessage(message))
        pendingArguments.push_back(std::move(argument));
}

} // namespace vld
