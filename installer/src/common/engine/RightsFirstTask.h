#pragma once
// The first step of an install. Where one of the install's steps will ask
// for rights (PluginTask::needsRights), it starts root's client, which asks
// once, before any step writes; where the client runs then, or ran already,
// the data folder is made through it, which makes its missing fixed folders
// root's and gives back those that one user holds. It never fails: where the
// prompt is declined, the steps run as they would have without it.

#include "common/channel/CommandClient.h"
#include "common/system/InstallerTask.h"

#include <vector>

namespace vld {

class RightsFirstTask : public InstallerTask {
public:
    RightsFirstTask(ptr<CommandClient> commandClient, std::vector<ptr<InstallerTask>> steps);

    float getProgress() const override { return 0.0f; }
    // The first step's: what the user waits for while asked.
    std::wstring getDescription() const override;

protected:
    TaskState doRun() override;

private:
    bool anyStepNeedsRights() const;

    ptr<CommandClient> commandClient;
    std::vector<ptr<InstallerTask>> steps;
};

} // namespace vld
