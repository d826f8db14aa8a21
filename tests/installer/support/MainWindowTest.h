#pragma once
// The controller's main window off screen over a catalogue of the test's
// own, for the tests of the screens that live in it for the whole run. The
// executor holds what the screens submit until the test lets it go.

#include "installer/support/HeldTaskExecutor.h"
#include "installer/support/PackageFixtures.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"
#include "support/MainLoop.h"
#include "support/TemporaryRoot.h"

#include "common/app/StartupInfo.h"
#include "common/app/SuperSoaker.h"
#include "common/engine/PluginRepository.h"
#include "common/screens/FixScreen.h"
#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/NamedPipe.h"
#include "common/system/Session.h"
#include "common/ui/OffscreenWindow.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vld::test {

// One product of a catalogue, offered in one format.
inline std::string catalogueProduct(const std::string& id, const std::string& name, const std::string& format)
{
    return R"({"id": ")" + id + R"(", "displayName": ")" + name + R"(", "fileName": ")" + id
        + R"(", "packageWindows": ")" + id + R"(.zip", "formats": [")" + format + R"("]})";
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        boost::filesystem::create_directories(PathLayout::get().dataFolder);
        createSessionSingleton();
        // The issue scan keeps its results for the process; each test is a run of its own.
        FixScreen::issueScanDone = false;
        FixScreen::oldBundleFiles.clear();
        FixScreen::duplicateFiles.clear();
        FixScreen::inconsistentPlugins.clear();
    }
    void TearDown() override { releaseSessionSingleton(); }

    // The controller with its window, the catalogue loaded.
    void openController(const std::string& catalogue)
    {
        writeFile(root / "files" / "index.json", catalogue);
        loader = makePtr<PreparedDataLoader>(root / "files");
        repository = makePtr<PluginRepository>(
            loader, configuration, getSessionSingleton(), makePtr<ImmediateTaskExecutor>(), errorHandler);
        repository->reload();
        controller = makePtr<SuperSoaker>(errorHandler, nullptr, executor, startupInfo, nullptr, makePtr<NamedPipe>(),
            configuration, getSessionSingleton(), repository, usageTester, commandClient, loader,
            [](const ptr<UI>& ui) -> ptr<UIWindow> {
                return OffscreenWindow::create(ui, Size { 1425, 675 });
            });
        window = boost::dynamic_pointer_cast<OffscreenWindow>(controller->getMainWindow());
        controller->getLoadingOverlay()->setVisibility(Visibility::collapsed);
    }

    void show(InstallerMode mode)
    {
        controller->showScreen(mode);
        runFrames(*window, clock, 1);
    }

    // What a finished rescan of the product reports.
    void setInstalled(const std::wstring& id, std::uint32_t version)
    {
        Plugin& plugin = *repository->findPlugin(id);
        plugin.installedVersion = version;
        plugin.installedChanged.emit(plugin);
    }

    StaticWindowScope staticWindow;
    DrivenClock clock;
    boost::filesystem::path root = makeScratchFolder("window");
    ptr<ErrorHandler> errorHandler = makePtr<ErrorHandler>();
    ptr<HeldTaskExecutor> executor = makePtr<HeldTaskExecutor>();
    ptr<StartupInfo> startupInfo = makePtr<StartupInfo>(StartupInfo { true, {} });
    ptr<Configuration> configuration = makePtr<Configuration>(PathLayout::get());
    ptr<CommandClient> commandClient = makeDeclinedCommandClient();
    // None unless the test sets one before it opens the window.
    ptr<UsageTester> usageTester;
    ptr<DataLoader> loader;
    ptr<PluginRepository> repository;
    ptr<SuperSoaker> controller;
    ptr<OffscreenWindow> window;
};

} // namespace vld::test
