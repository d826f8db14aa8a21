// The window program on a private X server: the first start shows the main
// window, a second start hands over and leaves it alone, closing it ends the run.

#include "support/ProgramProcess.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

// After gtest: the X headers define macros such as None.
#include "installer/linux/display/TopLevelWindows.h"

#include <string>

using namespace vld::test;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(ProgramWindowTest, FirstStartShowsTheWindowASecondStartHandsOver)
{
    TopLevelWindows x;
    ASSERT_TRUE(x.isOpen());
    const boost::filesystem::path root = makeScratchFolder("window-program");
    const auto environment = programEnvironment(root);
    ProgramProcess first(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate", "--offlineMode" }, environment);
    ASSERT_TRUE(waitFor([&] { return x.viewable("Vostrelind Installer").viewable; })) << first.errorOutput();
    const WindowState shown = x.viewable("Vostrelind Installer");
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(shown.width, 1425);
    EXPECT_EQ(shown.height, 675);
    EXPECT_TRUE(contains(programLog(root), "First instance"));

    ProgramProcess second(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate", "--offlineMode", "second" }, environment);
    EXPECT_EQ(second.wait(), 0) << second.errorOutput();
    EXPECT_TRUE(contains(programLog(root), "Another instance is already running"));
    const WindowState after = x.viewable("Vostrelind Installer");
    EXPECT_EQ(after.count, 1);
    EXPECT_EQ(after.window, shown.window);
    EXPECT_EQ(after.width, 1425);
    EXPECT_EQ(after.height, 675);
    EXPECT_TRUE(first.isRunning());

    x.requestClose(shown.window);
    EXPECT_EQ(first.wait(), 0) << first.errorOutput();
    EXPECT_TRUE(contains(programLog(root), "Shutting down"));
}

} // namespace
