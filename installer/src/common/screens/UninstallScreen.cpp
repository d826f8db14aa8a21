/*
 * Runs the uninstall and shows its progress. start submits an uninstall for each installed plugin,
 * then a task that waits on all of them. animate shows a spinner while the executor lists tasks;
 * once it lists none, it settles the outcome once and shows either an error text or a growing
 * picture above the closing bar. Close quits the application.
 */
#include "common/screens/UninstallScreen.h"

#include "common/app/ProcessEntry.h"
#include "common/app/SuperSoaker.h"
#include "common/engine/PluginRepository.h"
#include "common/engine/TrashVostrelindTask.h"
#include "common/screens/ButtonBar.h"
#include "common/system/TaskExecutor.h"
#include "common/ui/AnimationClock.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/ProgressSpinner.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"
#include "common/ui/VectorDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vld {

UninstallScreen::UninstallScreen(ptr<SuperSoaker> controller, ptr<CommandClient> commandClient,
    ptr<PluginRepository> repository, ptr<TaskExecutor> executor)
    : controller(controller)
    , commandClient(std::move(commandClient))
    , repository(std::move(repository))
    , executor(std::move(executor))
    , bar(makePtr<ButtonBar>())
    , progressList(makePtr<VListContainer>())
    , pictureFrame(makePtr<UIComponent>())
    , picture(makePtr<VectorDrawing>())
{
    setBackgroundColor(0xff000000);
    const ptr<VListContainer> root = addChild(makePtr<VListContainer>());
    root->setMargin(0);
    const ptr<UIComponent> stage = root->addChild(makePtr<UIComponent>());
    stage->setMargin(0);

    progressList->setSpacing(5);
    progressList->setHorizontalAlignment(Alignment::center);
    progressList->setVerticalAlignment(Alignment::center);
    const ptr<Label> label = progressList->addChild(makePtr<Label>());
    label->setStyles(hugeTextStyle());
    label->setHorizontalAlignment(Alignment::center);
    label->setText(L"Uninstalling...");
    progressList->addChild(makePtr<ProgressSpinner>())->setHorizontalAlignment(Alignment::center);
    stage->addChild(progressList);

    // The picture pops up from its top-left corner, which stays where the
    // centred picture at its own size has it: a frame of that size is what
    // is centred, and the growing picture hangs from the frame's corner.
    picture->loadResource(L"the_end.svg");
    picture->setMargin(0);
    // Hidden at first; it appears only after a successful run.
    picture->setVisible(false, true);
    picture->setOverrideColor(0xffababab);
    picture->setOverrideColorEnabled(true);
    pictureFrame->setMargin(0);
    // The frame takes the picture's natural size, so centring the frame fixes where the picture's
    // top-left corner sits.
    pictureFrame->setFixedSize(picture->getImage().width, picture->getImage().height);
    pictureFrame->setHorizontalAlignment(Alignment::center);
    pictureFrame->setVerticalAlignment(Alignment::center);
    pictureFrame->addChild(picture);
    stage->addChild(pictureFrame);

    bar->setHorizontalAlignment(Alignment::fill);
    bar->setVisible(false, false);
    bar->setText(L"Uninstallation complete");
    closeButton = bar->addButton(true);
    closeButton->setText(L"Close");
    // Quits the whole application, whatever the outcome.
    closeButton->clicked.then(sharedFromRaw(this), [] { quitApplication(); });
    root->addChild(bar);
}

UninstallScreen::~UninstallScreen() = default;

void UninstallScreen::start()
{
    // Nothing of this screen has run yet, so every task listed from here on is ours.
    const std::size_t before = executor->getTasks().size();
    // Each installed plugin adds its own tasks to the executor; plugins that are not installed are
    // skipped.
    for (const ptr<Plugin>& plugin : repository->getPlugins()) {
        if (plugin->isInstalled())
            plugin->uninstall(executor, commandClient);
    }
    const std::vector<ptr<InstallerTask>>& tasks = executor->getTasks();
    // Takes the tasks added since the count above; the min keeps the start inside the list should
    // it have become shorter.
    submitted.assign(tasks.begin() + static_cast<std::ptrdiff_t>(std::min(before, tasks.size())), tasks.end());
    const ptr<TrashVostrelindTask> trash = makePtr<TrashVostrelindTask>(commandClient, repository);
    // The trash task starts only after every uninstall task, and it counts toward the outcome just
    // as they do.
    trash->setPrerequisites(submitted);
    executor->submit(trash);
    submitted.push_back(trash);
    // Starts the frame loop that animate keeps alive.
    requestAnimationFrame();
}

bool UninstallScreen::allSucceeded() const
{
    // Any task in a state other than Succeeded makes the run count as failed.
    return std::all_of(submitted.begin(), submitted.end(),
        [](const ptr<InstallerTask>& task) { return task->getState() == TaskState::Succeeded; });
}

void UninstallScreen::animate()
{
    UIComponent::animate();
    // While the executor lists any task, the spinner is shown and the bar is hidden.
    if (!executor->getTasks().empty()) {
        progressList->setVisible(true, false);
        bar->setVisible(false, true);
    } else {
        progressList->setVisible(false, true);
        bar->setVisible(true, false);
        const std::uint64_t now = animationMilliseconds();
        if (!finished) {
            finished = true;
            finishTime = now;
            // Decided once, from the tasks themselves: whether an error dialog
            // happens to be open on this frame says nothing about the outcome.
            failed = !allSucceeded();
        }
        const ptr<SuperSoaker> owner = controller.lock();
        if (failed) {
            bar->setText(L"An error was encountered while uninstalling.");
            // The bar stays hidden while the controller's error dialog is open, and it comes back
            // on the first frame after the dialog closes.
            if (owner && owner->isErrorDialogOpen())
                bar->setVisible(false, true);
        } else {
            picture->setVisible(true, false);
            // t reaches 1 after 500 ms. The zoom 3g - 2g² rises past 1 and then settles: g of 0.75
            // gives 1.125, and g of 1 gives 1.
            const double t = std::min(static_cast<double>(now - finishTime) * 0.002, 1.0);
            const double g = std::sin(t * std::numbers::pi / 2);
            picture->setZoom(static_cast<float>(3 * g - 2 * g * g));
            selfRemovalRequested = true;
        }
    }
    // Asks for a frame every time, so the screen keeps animating after the end.
    requestAnimationFrame();
}

} // namespace vld
