// The start-up flow of the window program, off screen against a loopback
// server: the steps it logs and the requests the server sees, from the
// catalogue to the first screen the user can act on.

#include "installer/app/ControllerServices.h"

#include "common/screens/ConfigurationScreen.h"
#include "common/screens/ErrorDialog.h"
#include "common/screens/EulaScreen.h"
#include "common/ui/Label.h"
#include "common/ui/TextButton.h"
#include "installer/support/ScreenDriving.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vld;

namespace {

namespace fs = boost::filesystem;

class StartupFlowTest : public testing::Test {
protected:
    std::vector<std::wstring> startupLines() const
    {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : log.infos()) {
            if (line.starts_with(L"Startup: "))
                lines.push_back(line.substr(9));
        }
        return lines;
    }

    bool accountAsked() const
    {
        for (const std::string& target : services.requestTargets()) {
            if (target.starts_with("/data/"))
                return true;
        }
        return false;
    }

    void saveSession(const std::wstring& id, int users)
    {
        services.session->setSessionId(id);
        for (int i = 0; i < users; ++i)
            services.session->addUser(
                SessionUser { L"User", L"user" + std::to_wstring(i) + L"@example.test", std::to_wstring(i) });
        services.session->save();
    }

    test::LogCapture log;
    test::ControllerServices services;
};

TEST_F(StartupFlowTest, FirstRunWaitsForTheAgreementThenAsksForTheSettings)
{
    const ptr<SuperSoaker> controller = services.start();
    ASSERT_TRUE(test::pumpUntil([&] { return controller->getEulaScreen() != nullptr; }));
    EXPECT_EQ(controller->getMode(), InstallerMode::Eula);
    EXPECT_FALSE(controller->getLoadingOverlay()->isVisible());
    test::pumpPending();
    EXPECT_EQ(startupLines(), (std::vector<std::wstring> { L"Load repository", L"Show EULA" }));
    EXPECT_FALSE(accountAsked());

    test::clickButton(*controller->getEulaScreen()->getAcceptButton());
    ASSERT_TRUE(test::pumpUntil([&] { return controller->getMode() == InstallerMode::Settings; }));
    EXPECT_EQ(startupLines(),
        (std::vector<std::wstring> { L"Load repository", L"Show EULA", L"Load session", L"Check for install id",
            L"Check session", L"Check config", L"Show config" }));
    EXPECT_EQ(services.requestTargets(),
        (std::vector<std::string> { "/files/releases/index.json", "/data/getSession?session_id=" }));
    EXPECT_FALSE(controller->getEulaScreen());
    EXPECT_TRUE(controller->getConfigurationScreen());
    EXPECT_FALSE(controller->isStartupDone());
    EXPECT_EQ(services.session->getSessionId(), L"s-1");
}

TEST_F(StartupFlowTest, LaterRunGoesFromTheSessionToTheProductList)
{
    services.storeConfiguration();
    saveSession(L"s-9", 1);
    const ptr<SuperSoaker> controller = services.start();
    ASSERT_TRUE(test::pumpUntil([&] { return controller->isStartupDone(); }));
    EXPECT_EQ(startupLines(),
        (std::vector<std::wstring> { L"Load repository", L"Load session", L"Check for install id", L"Check session",
            L"Check config", L"Go to main" }));
    EXPECT_EQ(services.requestTargets(),
        (std::vector<std::string> { "/files/releases/index.json", "/data/getSession?session_id=s-9" }));
    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
    EXPECT_FALSE(controller->getLoadingOverlay()->isVisible());
    EXPECT_FALSE(controller->getEulaScreen());
    EXPECT_FALSE(controller->getConfigurationScreen());
    EXPECT_TRUE(services.session->getUsers().empty());
}

TEST_F(StartupFlowTest, CachedCatalogueAfterAFailedDownloadSkipsTheAccount)
{
    services.storeConfiguration();
    test::writeFile(
        fs::path(PathLayout::get().dataFolder) / "cache/index.json", services.served["/files/releases/index.json"]);
    services.served.erase("/files/releases/index.json");
    const ptr<SuperSoaker> controller = services.start();
    ASSERT_TRUE(test::pumpUntil([&] { return controller->isStartupDone(); }));
    EXPECT_TRUE(services.repository->isLoadedFromCache());
    EXPECT_EQ(startupLines(),
        (std::vector<std::wstring> {
            L"Load repository", L"Load session", L"Check session", L"Check config", L"Go to main" }));
    EXPECT_FALSE(accountAsked());
}

TEST_F(StartupFlowTest, InstallIdOfTheFileNameIsClaimed)
{
    services.storeConfiguration();
    // The words of the file name come after the command line's arguments.
    const ptr<SuperSoaker> controller = services.start({ L"--skipUpdate", L"[zz]", L"Installer", L"[abcd]" });
    ASSERT_TRUE(test::pumpUntil([&] { return controller->isStartupDone(); }));
    EXPECT_EQ(startupLines(),
        (std::vector<std::wstring> { L"Load repository", L"Load session", L"Check for install id", L"Claim install",
            L"Check session", L"Check config", L"Go to main" }));
    EXPECT_EQ(services.requestTargets(),
        (std::vector<std::string> { "/files/releases/index.json",
            "/data/getSession?session_id=", "/data/claimInstall?session_id=s-1&install_id=abcd" }));
}

TEST_F(StartupFlowTest, SessionOfElevenUsersIsClearedAndTheFlowGoesOn)
{
    services.storeConfiguration();
    saveSession(L"secret-session", 11);
    const ptr<SuperSoaker> controller = services.start();
    ASSERT_TRUE(test::pumpUntil([&] { return controller->isStartupDone(); }));
    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
    const ptr<ErrorDialog> dialog = controller->getErrorDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->getMessage()->getText(), L"Please reauthorize your installer.");
    EXPECT_TRUE(dialog->getOkButton());
    // Asked with the cleared session.
    EXPECT_EQ(services.requestTargets(),
        (std::vector<std::string> { "/files/releases/index.json", "/data/getSession?session_id=" }));
    EXPECT_TRUE(services.session->getUsers().empty());
    const std::vector<std::wstring> warnings = log.warnings();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), L"Sanitizing session ***"), 1);
    for (const std::wstring& line : warnings)
        EXPECT_EQ(line.find(L"secret-session"), std::wstring::npos) << line;
}

TEST_F(StartupFlowTest, NoCatalogueAndNoCacheEndsTheFlowBehindTheDialog)
{
    services.storeConfiguration();
    services.served.erase("/files/releases/index.json");
    const ptr<SuperSoaker> controller = services.start();
    ASSERT_TRUE(test::pumpUntil([&] { return controller->getErrorDialog() != nullptr; }));
    test::pumpPending();
    EXPECT_FALSE(controller->getErrorDialog()->getOkButton());
    EXPECT_EQ(startupLines(), (std::vector<std::wstring> { L"Load repository" }));
    EXPECT_EQ(services.requestTargets(), (std::vector<std::string> { "/files/releases/index.json" }));
    EXPECT_TRUE(controller->getLoadingOverlay()->isVisible());
    EXPECT_EQ(controller->getMode(), InstallerMode::Loading);
}

} // namespace
