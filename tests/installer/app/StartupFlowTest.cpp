// The start-up flow of the window program, off screen against a loopback
// server: the steps it logs and the requests the server sees, from the
// catalogue to the first screen the user can act on.

#include "installer/app/ControllerServices.h"

#include "common/engine/Configuration.h"
#include "common/screens/ConfigurationScreen.h"
#include "common/screens/ErrorDialog.h"
#include "common/screens/EulaScreen.h"
#include "common/screens/MainScreen.h"
#include "common/system/PathLayout.h"
#include "common/system/Utf8.h"
#include "common/ui/Label.h"
#include "common/ui/TextButton.h"
#include "installer/support/ScreenDriving.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace vld;

namespace {

namespace fs = boost::filesystem;

// The keys of the configuration file with their texts.
std::map<std::string, std::string> storedSettings(const std::wstring& path)
{
    // Only the top-level keys are read; a key whose value is an object would map to an empty text.
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(toUtf8(path), tree);
    std::map<std::string, std::string> settings;
    for (const auto& [key, value] : tree)
        settings[key] = value.data();
    return settings;
}

class StartupFlowTest : public testing::Test {
protected:
    // The "Startup: " steps in the order they were logged, without their 9-character prefix.
    std::vector<std::wstring> startupLines() const
    {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : log.infos()) {
            if (line.starts_with(L"Startup: "))
                lines.push_back(line.substr(9));
        }
        return lines;
    }

    // Any request under /data/ is one to the account service; catalogue and package files are
    // served under /files/.
    bool accountAsked() const
    {
        for (const std::string& target : services.requestTargets()) {
            if (target.starts_with("/data/"))
                return true;
        }
        return false;
    }

    // Stores a session with the given id and users numbered from 0, written to the session file
    // before the controller starts.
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

TEST_F(StartupFlowTest, FirstRunGoesFromTheAgreementThroughTheSettingsToTheProductList)
{
    // No configuration is stored, so this is a first run and the agreement comes first.
    const ptr<SuperSoaker> controller = services.start();
    ASSERT_TRUE(test::pumpUntil([&] { return controller->getEulaScreen() != nullptr; }));
    EXPECT_EQ(controller->getMode(), InstallerMode::Eula);
    EXPECT_FALSE(controller->getLoadingOverlay()->isVisible());
    test::pumpPending();
    // Until the agreement is accepted the flow stops at "Show EULA" and the account service is not
    // asked.
    EXPECT_EQ(startupLines(), (std::vector<std::wstring> { L"Load repository", L"Show EULA" }));
    EXPECT_FALSE(accountAsked());

    test::clickButton(*controller->getEulaScreen()->getAcceptButton());
    ASSERT_TRUE(test::pumpUntil([&] { return controller->getMode() == InstallerMode::Settings; }));
    // Accepting runs the session steps; with no saved session the account is asked with an empty
    // id, and its scripted reply sets the id to "s-1".
    EXPECT_EQ(startupLines(),
        (std::vector<std::wstring> { L"Load repository", L"Show EULA", L"Load session", L"Check for install id",
            L"Check session", L"Check config", L"Show config" }));
    EXPECT_EQ(services.requestTargets(),
        (std::vector<std::string> { "/files/releases/index.json", "/data/getSession?session_id=" }));
    EXPECT_FALSE(controller->getEulaScreen());
    ASSERT_TRUE(controller->getConfigurationScreen());
    EXPECT_FALSE(controller->isStartupDone());
    EXPECT_EQ(services.session->getSessionId(), L"s-1");
    // The settings reach the file only on Apply, not when the settings screen appears.
    EXPECT_FALSE(fs::exists(test::ControllerServices::configurationPath()));
    // There is nothing to remove yet.
    EXPECT_FALSE(controller->getConfigurationScreen()->getUninstallSection()->isNotCollapsed());

    // The defaults as offered: the settings are stored, then the product list follows.
    const ptr<TextButton> apply = controller->getConfigurationScreen()->getApplyButton();
    ASSERT_TRUE(apply->isEnabled());
    test::clickButton(*apply);
    ASSERT_TRUE(test::pumpUntil([&] { return controller->isStartupDone(); }));
    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
    ASSERT_TRUE(controller->getMainScreen());
    EXPECT_TRUE(controller->getMainScreen()->isVisible());
    EXPECT_FALSE(controller->getConfigurationScreen());
    // Apply leads to the product list without logging another step after "Show config".
    EXPECT_EQ(startupLines().back(), L"Show config") << "the step itself logs nothing";
    // The defaults stored: VST3 on with its folder plus a product subfolder, VST2 off with an
    // empty path, AAX off but with its folder filled in.
    EXPECT_EQ(storedSettings(test::ControllerServices::configurationPath()),
        (std::map<std::string, std::string> { { "aaxplugin_enabled", "false" },
            { "aaxplugin_path", toUtf8((PathLayout::get().aaxFolder() / "Vostrelind").wstring()) },
            { "startMenu", "true" }, { "vst2_64_enabled", "false" }, { "vst2_64_path", "" },
            { "vst3_64_enabled", "true" },
            { "vst3_64_path", toUtf8((PathLayout::get().vst3Folder() / "Vostrelind").wstring()) } }));
    EXPECT_TRUE(Configuration::load(test::ControllerServices::configurationPath()).stored);
    EXPECT_TRUE(services.configuration->stored);
}

// Without the web service the agreement's own click leads straight to the
// settings, which drop the agreement screen while its event still runs.
TEST_F(StartupFlowTest, FirstRunWithACachedCatalogueGoesFromTheAgreementToTheSettings)
{
    // The catalogue exists only in the cache; with its served entry removed, its download is
    // answered 404.
    test::writeFile(
        fs::path(PathLayout::get().dataFolder) / "cache/index.json", services.served["/files/releases/index.json"]);
    services.served.erase("/files/releases/index.json");
    const ptr<SuperSoaker> controller = services.start();
    ASSERT_TRUE(test::pumpUntil([&] { return controller->getEulaScreen() != nullptr; }));
    const weakPtr<EulaScreen> agreement = controller->getEulaScreen();

    test::clickButton(*controller->getEulaScreen()->getAcceptButton());
    // The click switches to the settings at once, without pumping; the agreement screen object is
    // released only later, while the loop runs.
    EXPECT_EQ(controller->getMode(), InstallerMode::Settings);
    EXPECT_FALSE(controller->getEulaScreen());
    EXPECT_TRUE(test::pumpUntil([&] { return agreement.expired(); }));
    // With the cached catalogue "Check for install id" is skipped and the account is never asked.
    EXPECT_EQ(startupLines(),
        (std::vector<std::wstring> {
            L"Load repository", L"Show EULA", L"Load session", L"Check session", L"Check config", L"Show config" }));
    EXPECT_FALSE(accountAsked());
}

// A stored configuration and a saved session skip both the agreement and the settings screen.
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
    // The scripted reply lists no users, so the one saved user is gone afterwards.
    EXPECT_TRUE(services.session->getUsers().empty());
}

TEST_F(StartupFlowTest, ResetSessionAsksWithTheEmptySession)
{
    services.storeConfiguration();
    saveSession(L"s-9", 1);
    // "--resetSession" drops the saved id, so the account is asked with an empty one.
    const ptr<SuperSoaker> controller = services.start({ L"--resetSession" });
    ASSERT_TRUE(test::pumpUntil([&] { return controller->isStartupDone(); }));
    EXPECT_EQ(services.requestTargets(),
        (std::vector<std::string> { "/files/releases/index.json", "/data/getSession?session_id=" }));
}

TEST_F(StartupFlowTest, CachedCatalogueAfterAFailedDownloadSkipsTheAccount)
{
    services.storeConfiguration();
    test::writeFile(
        fs::path(PathLayout::get().dataFolder) / "cache/index.json", services.served["/files/releases/index.json"]);
    services.served.erase("/files/releases/index.json");
    const ptr<SuperSoaker> controller = services.start();
    ASSERT_TRUE(test::pumpUntil([&] { return controller->isStartupDone(); }));
    // The repository reports it was loaded from the cache after the download was answered 404.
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
    // Eleven saved users make the controller clear the session and ask the user to authorize
    // again, while the flow goes on to the product list.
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
    // The session is named only as "***" in exactly one warning, and no warning carries its id.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), L"Sanitizing session ***"), 1);
    for (const std::wstring& line : warnings)
        EXPECT_EQ(line.find(L"secret-session"), std::wstring::npos) << line;
}

TEST_F(StartupFlowTest, NoCatalogueAndNoCacheEndsTheFlowBehindTheDialog)
{
    services.storeConfiguration();
    // With neither download nor cache the flow stops after "Load repository", behind a dialog with
    // no OK button and the loading overlay still shown.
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

// One row per session write: the saved users, the command line, and how many writes must fail.
struct UnwritableSessionCase {
    const char* name;
    int users;
    std::vector<std::wstring> arguments;
    std::size_t failedWrites;
};

class StartupWithAnUnwritableSession : public StartupFlowTest,
                                       public testing::WithParamInterface<UnwritableSessionCase> { };

// A folder with content in place of the session file stops every write of it,
// for root too: the session reply, the install claim, the log-out of too many
// users and "--resetSession". Each failed write is logged and the flow goes on
// with the session in memory, as it does after a failed request.
TEST_P(StartupWithAnUnwritableSession, ReachesTheProductListWithTheSessionInMemory)
{
    services.storeConfiguration();
    saveSession(L"s-9", GetParam().users);
    // A folder with content in place of the session file makes every write of it fail.
    fs::remove(sessionFilePath());
    fs::create_directories(sessionFilePath() / "occupied");
    const ptr<SuperSoaker> controller = services.start(GetParam().arguments);
    ASSERT_TRUE(test::pumpUntil([&] { return controller->isStartupDone(); }));
    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
    EXPECT_EQ(startupLines().back(), L"Go to main");
    // The id "s-1" from the reply is kept in memory though it could not be stored.
    EXPECT_EQ(services.session->getSessionId(), L"s-1");
    EXPECT_TRUE(services.session->getUsers().empty());
    std::size_t failedWrites = 0;
    for (const std::wstring& line : log.warnings()) {
        if (!line.starts_with(L"Could not store the session: "))
            continue;
        ++failedWrites;
        // Every failed write's warning carries the reason "Could not replace file."
        EXPECT_NE(line.find(L"Could not replace file."), std::wstring::npos) << line;
    }
    EXPECT_EQ(failedWrites, GetParam().failedWrites);
    EXPECT_TRUE(fs::is_directory(sessionFilePath() / "occupied"));
}

// The session reply is always written once; the install claim, the log-out of eleven users and
// "--resetSession" each add one more write, hence 2.
INSTANTIATE_TEST_SUITE_P(Table, StartupWithAnUnwritableSession,
    testing::Values(UnwritableSessionCase { "SessionReply", 1, {}, 1 },
        UnwritableSessionCase { "InstallClaim", 1, { L"[abcd]" }, 2 },
        UnwritableSessionCase { "ElevenUsers", 11, {}, 2 },
        UnwritableSessionCase { "ResetSession", 1, { L"--resetSession" }, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
