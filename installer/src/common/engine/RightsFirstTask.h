#pragma once
// The first step of an install. It fetches the packages of every step, and
// once all are there asks each step whether it will write with root's rights
// (PluginTask::needsRights): what every account loads, or a plug-in folder
// of root's. Where one will, it starts root's client, which asks once, before
// any step writes, and makes the data folder through it, which makes its
// missing fixed folders root's and gives back those that one user holds. So
// the install asks after its downloads, however long they take, and the
// client's idle limit runs only while the steps send it their work. It never
// fails: where the prompt is declined, the steps that need root's rights fail
// themselves.

#include "common/channel/CommandClient.h"
#include "common/system/InstallerTask.h"

#include <vector>

namespace vld {

class RightsFirstTask : public InstallerTask {
public:
    RightsFirstTask(ptr<CommandClient> commandClient, std::vector<ptr<InstallerTask>> steps);

    float getProgress() const override { return 0.0f; }
    // The step whose package the install waits for, else the first step's:
    // what the user waits for while asked.
    std::wstring getDescription() const override;

protected:
    TaskState doRun() override;

private:
    // Starts the fetches at the first call; whether any is still under way.
    bool fetching();
    bool anyStepNeedsRights() const;

    ptr<CommandClient> commandClient;
    std::vector<ptr<InstallerTask>> steps;
    bool fetchesStarted = false;
};

} // namespace vld
