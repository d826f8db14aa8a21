// The end-user agreement screen: its text, its scrolling, and an "Accept"
// that counts once.

#include "common/system/Utf8.h"
#include "common/screens/EulaScreen.h"
#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/Resource.h"
#include "common/ui/Scroller.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

class EulaScreenTest : public testing::Test {
protected:
    // By default the screen area of the main window, below the top bar.
    void open(float height = 621)
    {
        window = OffscreenWindow::create(ui, Size { 1425, height });
        screen->setMargin(0);
        ui->getRoot()->addChild(screen);
        window->pump();
    }

    // A press and a release in the middle of the accept button.
    void clickAccept()
    {
        const Rect bounds = screen->getAcceptButton()->getWindowRect();
        ui->mouseMove((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
        ui->mouseDown(MouseButton::left);
        ui->mouseUp(MouseButton::left);
    }

    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    ptr<EulaScreen> screen = makePtr<EulaScreen>();
};

TEST_F(EulaScreenTest, ShowsTheAgreementAboveTheBarThatStaysInPlace)
{
    // Lower than the agreement, so that it scrolls.
    open(300);
    EXPECT_EQ(screen->getAgreement()->getText(), fromUtf8(Resource::get(L"EULA.txt").data));
    EXPECT_FALSE(screen->getAgreement()->getText().empty());
    const Rect button = screen->getAcceptButton()->getWindowRect();
    EXPECT_LE(button.bottom, 300);
    EXPECT_GT(button.top, 200) << "the bar sits at the bottom of the screen";
    // The text wraps inside the screen's width less the padding on each side.
    EXPECT_LE(screen->getAgreement()->getSize().width, 1425);

    const Rect agreement = screen->getAgreement()->getWindowRect();
    screen->getScroller()->setScrollOffset(-100, false);
    // The scroller moves its content after a layout, which then needs one of its own.
    window->pump();
    window->pump();
    EXPECT_EQ(screen->getAgreement()->getWindowRect().top, agreement.top - 100);
    EXPECT_EQ(screen->getAcceptButton()->getWindowRect(), button);
}

TEST_F(EulaScreenTest, ADoubleClickOnAcceptCountsOnce)
{
    open();
    int accepted = 0;
    auto token = makePtr<int>();
    screen->accepted().connect(token, [&](EulaScreen& which) {
        EXPECT_EQ(&which, screen.get());
        ++accepted;
    });
    clickAccept();
    clickAccept();
    window->pump();
    clickAccept();
    EXPECT_EQ(accepted, 1);
    EXPECT_FALSE(screen->getAcceptButton()->isEnabled());
}

} // namespace
