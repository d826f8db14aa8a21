// The user screen as the controller shows it: a verified address leads back
// to the product list.

#include "installer/app/ControllerServices.h"

#include "common/screens/UserScreen.h"
#include "common/ui/EditBox.h"
#include "common/ui/TextButton.h"

#include "installer/support/ScreenDriving.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;

namespace {

TEST(UserScreenInControllerTest, AVerifiedAddressLeadsBackToTheProductList)
{
    ControllerServices services;
    ControllerServices::storeConfiguration();
    const ptr<SuperSoaker>& controller = services.start();
    ASSERT_TRUE(pumpUntil([&] { return controller->isStartupDone(); }));
    // From here on the service knows the address and has verified it at once.
    services.accountReplies["registerEmail"] = R"({"status": "ok"})";
    services.accountReplies["getSession"]
        = R"({"session": {"id": "s-1", "users": [{"email": "user@x.test", "name": "Una", "id": "8"}]}})";

    const ptr<UserScreen> screen = controller->showUserScreen();
    EXPECT_EQ(controller->getMode(), InstallerMode::User);
    EXPECT_EQ(controller->showUserScreen(), screen);
    screen->getEmailBox()->setText(L"user@x.test");
    clickButton(*screen->getSendButton());
    ASSERT_TRUE(pumpUntil([&] { return controller->getMode() == InstallerMode::Install; }));
    EXPECT_FALSE(controller->getUserScreen());
    EXPECT_FALSE(screen->getParent());
    ASSERT_EQ(services.session->getUsers().size(), 1u);
    EXPECT_EQ(services.session->getUsers()[0].email, L"user@x.test");
}

} // namespace
