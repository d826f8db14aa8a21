#pragma once
// The full uninstall: every installed product is removed, then the program's
// files in the data folder, while the screen says "Uninstalling...". When
// every task it queued has succeeded it shows a closing picture and arms the
// removal of the program itself at exit; when any failed or was cancelled it
// says so, and the program and its log stay. "Close" ends the program.
//
// Main thread only.

#include "common/system/InstallerTask.h"
#include "common/system/Ptr.h"
#include "common/ui/UIComponent.h"

#include <cstdint>
#include <vector>

namespace vld {

class ButtonBar;
class CommandClient;
class PluginRepository;
class SuperSoaker;
class TaskExecutor;
class TextButton;
class VListContainer;
class VectorDrawing;

class UninstallScreen : public UIComponent {
public:
    UninstallScreen(ptr<SuperSoaker> controller, ptr<CommandClient> commandClient, ptr<PluginRepository> repository,
        ptr<TaskExecutor> executor);
    ~UninstallScreen() override;

    // Queues the work; called once, before the screen is shown.
    void start();
    void animate() override;

    // The uninstall has ended and not every task succeeded.
    bool hasFailed() const { return failed; }

    const ptr<ButtonBar>& getButtonBar() const { return bar; }
    const ptr<TextButton>& getCloseButton() const { return closeButton; }
    const ptr<VListContainer>& getProgressList() const { return progressList; }
    const ptr<VectorDrawing>& getPicture() const { return picture; }

private:
    bool allSucceeded() const;

    weakPtr<SuperSoaker> controller;
    ptr<CommandClient> commandClient;
    ptr<PluginRepository> repository;
    ptr<TaskExecutor> executor;
    ptr<ButtonBar> bar;
    ptr<TextButton> closeButton;
    ptr<VListContainer> progressList;
    ptr<UIComponent> pictureFrame;
    ptr<VectorDrawing> picture;
    // What start queued: the outcome is theirs, not the error dialog's.
    std::vector<ptr<InstallerTask>> submitted;
    bool failed = false;
    std::uint64_t finishTime = 0;
    bool finished = false;
};

} // namespace vld
