#pragma once
// The services of a window-program run for tests of the controller: the
// catalogue, the packages and the account requests come from a loopback
// server, the tasks run on a background executor, everything lands inside the
// test's temporary root, and the main window is off screen.

#include "common/account/AffiliateManager.h"
#include "common/account/ServerApi.h"
#include "common/app/StartupInfo.h"
#include "common/app/SuperSoaker.h"
#include "common/data/OnlineDataLoader.h"
#include "common/engine/Configuration.h"
#include "common/engine/PluginRepository.h"
#include "common/screens/FixScreen.h"
#include "common/system/BackgroundTaskExecutor.h"
#include "common/system/Log.h"
#include "common/system/NamedPipe.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"
#include "common/system/Utf8.h"
#include "common/ui/OffscreenWindow.h"
#include "installer/support/DemoRelease.h"
#include "support/MainLoop.h"
#include "support/ScriptedHttpServer.h"

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vld::test {

class ControllerServices {
public:
    ControllerServices()
    {
        // Each test is a machine of its own: no settings, session, cache or products of an earlier one.
        // The log stays: the process goes on writing to the file it opened, and the support screen reads it back.
        boost::filesystem::create_directories(PathLayout::get().dataFolder);
        for (const auto& entry : boost::filesystem::directory_iterator(PathLayout::get().dataFolder)) {
            if (entry.path() != logFilePath())
                boost::filesystem::remove_all(entry.path());
        }
        boost::filesystem::remove_all(PathLayout::get().vst3Folder());
        for (const auto& [name, content] : demoReleaseFiles())
            served["/files/releases/" + name] = content;
        createSessionSingleton();
        session = getSessionSingleton();
        PathLayout layout = PathLayout::get();
        layout.webBaseUrl = fromUtf8(server.baseUrl());
        loader = OnlineDataLoader::create(layout);
        repository = makePtr<PluginRepository>(loader, configuration, session, executor, errorHandler);
        // The issue scan keeps its results for the process; each test is a run of its own.
        FixScreen::issueScanDone = false;
    }

    ~ControllerServices()
    {
        controller.reset();
        executor->stop();
        repository.reset();
        session.reset();
        releaseSessionSingleton();
    }

    ControllerServices(const ControllerServices&) = delete;
    ControllerServices& operator=(const ControllerServices&) = delete;

    // Off screen unless the test makes the window.
    const ptr<SuperSoaker>& start(
        std::vector<std::wstring> arguments = {},
        const MainWindowFactory& makeWindow = [](const ptr<UI>& ui) -> ptr<UIWindow> {
            return OffscreenWindow::create(ui, Size { 1425, 675 });
        })
    {
        startupInfo->arguments = std::move(arguments);
        controller = makePtr<SuperSoaker>(errorHandler, serverApi, executor, startupInfo, affiliateManager,
            instancePipe, configuration, session, repository, nullptr, commandClient, loader, makeWindow);
        return controller;
    }

    // What an earlier run that finished its first start left behind.
    static void storeConfiguration(const Configuration& stored = Configuration()) { stored.save(configurationPath()); }

    static std::wstring configurationPath()
    {
        return (boost::filesystem::path(PathLayout::get().dataFolder) / configurationFileName).wstring();
    }

    std::vector<std::string> requestTargets() const
    {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : server.requests())
            targets.push_back(request.target);
        return targets;
    }

    // The account service's answers by request name ("getSession", "claimInstall").
    std::map<std::string, std::string> accountReplies {
        { "getSession", R"({"session": {"id": "s-1", "users": ""}})" },
        { "claimInstall", R"({"session": {"id": "s-1", "users": ""}, "response": []})" },
    };
    // Files by request target; anything else is answered 404.
    std::map<std::string, std::string> served;
    // A service of the test's own, asked first; set before start(), runs on the server's thread.
    std::function<std::optional<ScriptedReply>(const RecordedRequest&)> intercept;

    StaticWindowScope staticWindow;
    ScriptedHttpServer server { [this](const RecordedRequest& request) { return reply(request); } };
    ptr<ErrorHandler> errorHandler = makePtr<ErrorHandler>();
    ptr<ServerApi> serverApi = makePtr<ServerApi>(fromUtf8(server.baseUrl()));
    ptr<BackgroundTaskExecutor> executor = makePtr<BackgroundTaskExecutor>(errorHandler);
    ptr<StartupInfo> startupInfo = makePtr<StartupInfo>(StartupInfo { true, {} });
    ptr<AffiliateManager> affiliateManager = makePtr<AffiliateManager>();
    ptr<NamedPipe> instancePipe = makePtr<NamedPipe>();
    ptr<Configuration> configuration = makePtr<Configuration>();
    ptr<Session> session;
    ptr<DataLoader> loader;
    ptr<PluginRepository> repository;
    ptr<CommandClient> commandClient = makeDeclinedCommandClient();
    ptr<SuperSoaker> controller;

private:
    ScriptedReply reply(const RecordedRequest& request)
    {
        if (intercept) {
            if (std::optional<ScriptedReply> own = intercept(request))
                return *own;
        }
        ScriptedReply answer;
        const std::string name = request.target.substr(0, request.target.find('?'));
        if (name.starts_with("/data/") && accountReplies.contains(name.substr(6))) {
            answer.body = accountReplies[name.substr(6)];
            return answer;
        }
        const auto found = served.find(request.target);
        if (found == served.end()) {
            answer.statusLine = "HTTP/1.1 404 Not Found";
            return answer;
        }
        answer.body = found->second;
        return answer;
    }
};

} // namespace vld::test
