// The full uninstall's screen on a background executor: what it removes, how
// it ends, and that only an uninstall whose every task succeeded arms the
// program's own removal.

#include "common/screens/UninstallScreen.h"

#include "common/app/ProcessEntry.h"
#include "common/engine/PluginRepository.h"
#include "common/screens/ButtonBar.h"
#include "common/system/BackgroundTaskExecutor.h"
#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/Session.h"
#include "common/system/TaskQueue.h"
#include "common/ui/ListContainer.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/VectorDrawing.h"

#include "installer/support/AsNobody.h"
#include "installer/support/PackageFixtures.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"
#include "support/MainLoop.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// One release holding two VST3 products, comp and verb; which of them count as installed depends
// on the files present when the catalogue loads.
const std::string catalogue = R"({"releases": [
  {"version": 65536, "date": 0, "notes": "",
   "plugins": [
     {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp.zip", "formats": ["vst3"]},
     {"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb.zip", "formats": ["vst3"]}]}]})";

class UninstallScreenTest : public testing::Test {
protected:
    UninstallScreenTest()
    {
        // Clears the machine, lays the catalogue and resets the global self-removal flag, so each
        // test starts with nothing installed and nothing armed.
        clearMachine();
        writeFile(catalogueFolder / "index.json", catalogue);
        selfRemovalRequested = false;
        // As the window program runs it: a failure cancels what waits behind it.
        executor->getTaskQueue()->setCancelOnFailure(true);
        // The window draws off screen, and the screen's layout and the picture's position are
        // measured in it.
        window = OffscreenWindow::create(ui, Size { 1200, 700 });
    }

    ~UninstallScreenTest() override
    {
        // The executor is stopped before the machine is cleared, so no worker is still touching
        // files while they are deleted; the flag is reset for the next test.
        executor->stop();
        selfRemovalRequested = false;
        clearMachine();
    }

    // The catalogue sees what is installed when it loads, so lay files first.
    ptr<UninstallScreen> start()
    {
        // The repository loads on an immediate executor, so reload() has finished before the
        // screen is built, while the screen's removal tasks run on the background executor.
        repository = makePtr<PluginRepository>(makePtr<PreparedDataLoader>(catalogueFolder), configuration,
            makePtr<Session>(), makePtr<ImmediateTaskExecutor>(), errorHandler);
        EXPECT_TRUE(repository->reload());
        screen = makePtr<UninstallScreen>(nullptr, commandClient, repository, executor);
        // start() queues the removal tasks; the screen is added to the root only afterwards, and
        // the failure tests rely on the worker possibly running already.
        screen->start();
        ui->getRoot()->addChild(screen);
        return screen;
    }

    void finish()
    {
        // A frame before the main loop has run: no task can have been announced as ended.
        window->frame(0.05f);
        // At this point the progress list is shown and the button bar has not appeared yet.
        EXPECT_TRUE(screen->getProgressList()->isVisible());
        EXPECT_FALSE(screen->getButtonBar()->isNotCollapsed());
        // Pumps the main loop until the background queue is empty, then one frame lets the screen
        // show the outcome.
        ASSERT_TRUE(pumpUntil([this] { return executor->getTasks().empty(); }));
        runFrames(*window, clock, 1);
    }

    // vst3Row is this vendor's own subfolder of the VST3 folder; product bundles are looked for
    // there.
    const fs::path dataFolder = PathLayout::get().dataFolder;
    const fs::path vst3Row = PathLayout::get().vst3Folder() / "Vostrelind";
    const fs::path catalogueFolder = makeScratchFolder("uninstall-catalogue");
    StaticWindowScope staticWindow;
    ptr<ErrorHandler> errorHandler = makePtr<ErrorHandler>();
    ptr<BackgroundTaskExecutor> executor = makePtr<BackgroundTaskExecutor>(errorHandler);
    ptr<Configuration> configuration = makePtr<Configuration>();
    // A command client that declines every request, so the screen cannot hand any work to another
    // process.
    ptr<CommandClient> commandClient = makeDeclinedCommandClient();
    ptr<PluginRepository> repository;
    DrivenClock clock;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    ptr<UninstallScreen> screen;
};

TEST_F(UninstallScreenTest, RemovesTheProductsThenTheDataAndPopsThePictureUp)
{
    fs::create_directories(vst3Row / "Comp.vst3");
    // A bundle in the same folder that the catalogue does not list, which the uninstall must leave
    // in place.
    writeFile(vst3Row / "Other.vst3", "someone else's");
    for (const char* entry : { "index.json", "vostreLind.conf", "comp.conf", "cache/comp.zip" })
        writeFile(dataFolder / entry, "x");
    writeFile(dataFolder / "vostreLind.log", "log");
    start();
    finish();

    EXPECT_FALSE(fs::exists(vst3Row / "Comp.vst3"));
    EXPECT_TRUE(fs::exists(vst3Row / "Other.vst3"));
    for (const char* entry : { "index.json", "vostreLind.conf", "comp.conf", "cache" })
        EXPECT_FALSE(fs::exists(dataFolder / entry)) << entry;
    // All other data entries, the cache folder included, must be gone.
    EXPECT_TRUE(fs::exists(dataFolder / "vostreLind.log")) << "the log goes when the program ends";

    EXPECT_FALSE(screen->hasFailed());
    EXPECT_FALSE(screen->getProgressList()->isNotCollapsed());
    EXPECT_TRUE(screen->getButtonBar()->isVisible());
    EXPECT_EQ(screen->getButtonBar()->getText(), L"Uninstallation complete");
    EXPECT_EQ(screen->getCloseButton()->getText(), L"Close");
    EXPECT_TRUE(screen->getPicture()->isVisible());
    // The picture starts at zoom 0 and self-removal is armed as soon as every task has succeeded.
    EXPECT_EQ(screen->getPicture()->getZoom(), 0.0f);
    EXPECT_TRUE(selfRemovalRequested);

    // Over 500 ms the picture overshoots and settles at its own size.
    runFrames(*window, clock, 5);
    EXPECT_GT(screen->getPicture()->getZoom(), 1.0f);
    runFrames(*window, clock, 5);
    EXPECT_EQ(screen->getPicture()->getZoom(), 1.0f);
    runFrames(*window, clock, 2);
    EXPECT_EQ(screen->getPicture()->getZoom(), 1.0f);
}

TEST_F(UninstallScreenTest, ThePicturePopsUpFromItsTopLeftCornerOver500Milliseconds)
{
    start();
    finish();
    const ptr<VectorDrawing> picture = screen->getPicture();
    const VectorImage& image = picture->getImage();
    ASSERT_GT(image.width, 0.0f);

    struct Moment {
        std::uint64_t elapsed;
        float zoom;
    };
    // From nothing through an overshoot to the picture's own size, which it keeps.
    const Moment moments[]
        = { { 0, 0.0f }, { 100, 0.73607f }, { 250, 1.12132f }, { 400, 1.04415f }, { 500, 1.0f }, { 700, 1.0f } };
    std::uint64_t elapsed = 0;
    std::vector<Rect> rects;
    for (const Moment& moment : moments) {
        // Frames are 50 ms each, so going from 100 to 250 ms runs 3 frames.
        runFrames(*window, clock, static_cast<int>((moment.elapsed - elapsed) / 50));
        elapsed = moment.elapsed;
        EXPECT_NEAR(picture->getZoom(), moment.zoom, 1e-4f) << moment.elapsed << " ms";
        const Rect rect = picture->getWindowRect();
        // The drawn size is the zoom times the image's own size at every moment, overshoot
        // included.
        EXPECT_NEAR(rect.width(), moment.zoom * image.width, 0.01f) << moment.elapsed << " ms";
        EXPECT_NEAR(rect.height(), moment.zoom * image.height, 0.01f) << moment.elapsed << " ms";
        rects.push_back(rect);
    }

    // At its own size it sits in the middle of the space above the button bar.
    const Rect settled = rects.back();
    // The stage is the picture's grandparent; the settled picture has equal gaps on the left and
    // right and on the top and bottom.
    const Rect stage = picture->getParent()->getParent()->getWindowRect();
    EXPECT_NEAR(settled.left - stage.left, stage.right - settled.right, 1.0f);
    EXPECT_NEAR(settled.top - stage.top, stage.bottom - settled.bottom, 1.0f);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Left and top stay fixed at every moment, so the picture grows out of its top-left
        // corner.
        EXPECT_EQ(rects[i].left, settled.left) << moments[i].elapsed << " ms";
        EXPECT_EQ(rects[i].top, settled.top) << moments[i].elapsed << " ms";
    }
}

TEST_F(UninstallScreenTest, WithNothingInstalledOnlyTheDataFolderIsCleared)
{
    writeFile(dataFolder / "session", "x");
    start();
    // With no product bundle present the only queued task is the data folder's clean-up.
    EXPECT_EQ(executor->getTasks().size(), 1u);
    finish();
    EXPECT_FALSE(fs::exists(dataFolder / "session"));
    EXPECT_TRUE(selfRemovalRequested);
}

// No error dialog is open here at any time: the outcome comes from the tasks.
TEST_F(UninstallScreenTest, AProductThatCannotBeRemovedFailsTheUninstallAndArmsNothing)
{
    // Dropping to a user without rights needs root, so the test is skipped for any other user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a user without rights";
    fs::create_directories(vst3Row / "Comp.vst3");
    writeFile(dataFolder / "index.json", "x");
    openToEveryone(PathLayout::get().commonFilesFolder);
    openToEveryone(dataFolder);
    // The data and shared folders stay writable for everyone, but vst3Row is closed, so only the
    // bundle's removal can fail.
    closeToEveryone(vst3Row);
    {
        // From the start: the worker may begin before start returns.
        AsNobody nobody;
        start();
        finish();
    }
    EXPECT_TRUE(fs::exists(vst3Row / "Comp.vst3"));
    // Because the queue cancels on failure, the data clean-up queued behind the bundle never runs
    // and index.json survives.
    EXPECT_TRUE(fs::exists(dataFolder / "index.json")) << "the clean-up behind the failure was cancelled";
    EXPECT_TRUE(screen->hasFailed());
    EXPECT_EQ(screen->getButtonBar()->getText(), L"An error was encountered while uninstalling.");
    EXPECT_TRUE(screen->getButtonBar()->isVisible());
    EXPECT_FALSE(screen->getPicture()->isVisible());
    // Twelve 50 ms frames, 600 ms, run past the picture's whole animation, and self-removal has
    // still not been armed.
    runFrames(*window, clock, 12);
    EXPECT_FALSE(selfRemovalRequested);
}

TEST_F(UninstallScreenTest, AFailedCleanUpOfTheDataFolderFailsTheUninstall)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a user without rights";
    writeFile(dataFolder / "cache/comp.zip", "x");
    writeFile(dataFolder / "session", "x");
    openToEveryone(dataFolder);
    // Only the cache folder is closed; the session file outside it is still removed, yet the whole
    // uninstall is reported as failed.
    closeToEveryone(dataFolder / "cache");
    {
        // From the start: the worker may begin before start returns.
        AsNobody nobody;
        start();
        finish();
    }
    EXPECT_FALSE(fs::exists(dataFolder / "session"));
    EXPECT_TRUE(screen->hasFailed());
    runFrames(*window, clock, 12);
    EXPECT_FALSE(selfRemovalRequested);
}

} // namespace
