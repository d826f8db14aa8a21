// The loading icon, the warning block and the usage warning that names the
// programs the usage tester reports.

#include "installer/support/ProcessesUsingTheEngine.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"
#include "support/MainLoop.h"

#include "common/app/UsageTester.h"
#include "common/screens/LoadingIcon.h"
#include "common/screens/UsageTestContainer.h"
#include "common/screens/WarningContainer.h"
#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/ProgressSpinner.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;

namespace {

// Builds components in an 800 by 400 offscreen window and advances them with a DrivenClock through
// runFrames(), so a warning's open or close has ended after a set number of frames. UsageTester
// gets a fixed program list from processesUsingTheEngine(), and firstScan() waits for its changed
// signal before the container is checked. The usage warning shows this sentence followed by the
// program names. A WarningContainer's value is 0 when closed and 1 when open.
const std::wstring usageSentence = L"The following programs seem to be currently using Vostrelind files and may cause "
                                   L"installation issues if they are not closed:\n";

class UsageWarningTest : public testing::Test {
protected:
    UsageWarningTest() { window = OffscreenWindow::create(ui, Size { 800, 400 }); }

    // Waits for the tester's first scan to be announced.
    void firstScan(UsageTester& tester)
    {
        bool announced = false;
        // The handler only records that a scan was announced; the names are read later from the
        // warning's label.
        tester.changed().connect(token, [&](const std::vector<std::wstring>&) { announced = true; });
        ASSERT_TRUE(pumpUntil([&] { return announced; }));
        window->pump();
    }

    StaticWindowScope staticWindow;
    DrivenClock clock;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    ptr<int> token = makePtr<int>();
};

TEST_F(UsageWarningTest, LoadingIconSetsOnlyItsText)
{
    const ptr<LoadingIcon> icon = ui->getRoot()->addChild(makePtr<LoadingIcon>());
    window->pump();
    // The icon holds one column with its label first and a spinner second. setText() must change
    // the label without adding children.
    const ptr<UIComponent> column = icon->getChildren().at(0);
    ASSERT_EQ(column->getChildren().size(), 2u);
    EXPECT_EQ(column->getChildren()[0], icon->getLabel());
    EXPECT_NE(dynamic_cast<ProgressSpinner*>(column->getChildren()[1].get()), nullptr);
    EXPECT_EQ(icon->getLabel()->getText(), L"");
    icon->setText(L"Loading...");
    window->pump();
    EXPECT_EQ(icon->getLabel()->getText(), L"Loading...");
    EXPECT_EQ(column->getChildren().size(), 2u);
}

TEST_F(UsageWarningTest, WarningOpensWithATextAndClosesKeepingTheOldOne)
{
    const ptr<WarningContainer> warning = ui->getRoot()->addChild(makePtr<WarningContainer>());
    // A warning with no text stays hidden and takes no height.
    runFrames(*window, clock, 1);
    EXPECT_FALSE(warning->isVisible());
    EXPECT_EQ(warning->getSize().height, 0);

    warning->setText(L"Close your host.");
    runFrames(*window, clock, 10);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->getValue(), 1);
    EXPECT_GT(warning->getSize().height, 0);

    // Clearing the text starts the close after one frame but keeps the last message on the label,
    // so the closing warning still shows it.
    warning->setText(L"");
    runFrames(*window, clock, 1);
    EXPECT_GT(warning->getValue(), 0);
    EXPECT_EQ(warning->getLabel()->getText(), L"Close your host.");
    runFrames(*window, clock, 10);
    EXPECT_EQ(warning->getValue(), 0);
    EXPECT_EQ(warning->getLabel()->getText(), L"Close your host.");
}

TEST_F(UsageWarningTest, WithoutATesterTheWarningIsAnEmptyComponent)
{
    // A null tester gives a container with no children and no warning, and setSuppressed() on it
    // is accepted.
    const ptr<UsageTestContainer> container = ui->getRoot()->addChild(makePtr<UsageTestContainer>(nullptr));
    container->setSuppressed(true);
    window->pump();
    EXPECT_TRUE(container->getChildren().empty());
    EXPECT_EQ(container->getWarning(), nullptr);
}

TEST_F(UsageWarningTest, NoProgramTakesNoRoom)
{
    const ptr<UsageTester> tester = makePtr<UsageTester>(processesUsingTheEngine({}));
    const ptr<UsageTestContainer> container = ui->getRoot()->addChild(makePtr<UsageTestContainer>(tester));
    firstScan(*tester);
    runFrames(*window, clock, 10);
    EXPECT_FALSE(container->getWarning()->isVisible());
    EXPECT_EQ(container->getSize().height, 0);
}

TEST_F(UsageWarningTest, NamesTheProgramsUnlessSuppressed)
{
    const ptr<UsageTester> tester
        = makePtr<UsageTester>(processesUsingTheEngine({ L"Host.exe", L"Other", L"Host.exe", L"[x|y]" }));
    const ptr<UsageTestContainer> container = ui->getRoot()->addChild(makePtr<UsageTestContainer>(tester));
    const ptr<WarningContainer>& warning = container->getWarning();
    firstScan(*tester);
    runFrames(*window, clock, 10);
    // Pins the sentence, its final newline included, at 125 characters.
    EXPECT_EQ(usageSentence.size(), 125u);
    // Names appear in the reported order, duplicates kept, joined by commas, with the .exe ending
    // dropped from Host.exe.
    EXPECT_EQ(warning->getLabel()->getText(), usageSentence + L"Host, Other, Host, [x|y]");
    // A program's name is shown as it is, not read as markup.
    EXPECT_EQ(warning->getLabel()->getPlainText(), usageSentence + L"Host, Other, Host, [x|y]");
    EXPECT_EQ(warning->getValue(), 1);

    // Suppressing closes the warning to 0. Lifting the suppression reopens it to 1 with the same
    // names.
    container->setSuppressed(true);
    runFrames(*window, clock, 10);
    EXPECT_EQ(warning->getValue(), 0);

    container->setSuppressed(false);
    runFrames(*window, clock, 10);
    EXPECT_EQ(warning->getValue(), 1);
    EXPECT_EQ(warning->getLabel()->getText(), usageSentence + L"Host, Other, Host, [x|y]");
}

} // namespace
