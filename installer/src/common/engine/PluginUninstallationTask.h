#pragma once
// Removes a product's installed item of one format (for AAX also the bundle
// of the same name directly in the standard AAX folder). Removing what is not
// there succeeds, so uninstalling a format that is not installed is a success.
// An install leaves out the item it has just put in place of the old one.

#include "common/channel/CommandClient.h"
#include "common/engine/FormatSetting.h"
#include "common/engine/PluginTask.h"

namespace vld {

class PluginUninstallationTask : public PluginTask {
public:
    PluginUninstallationTask(ptr<CommandClient> commandClient, std::wstring displayName, std::wstring fileName,
        FormatSetting format, std::wstring keptPath = {});

    float getProgress() const override { return 0.0f; }
    std::wstring getDescription() const override;
    std::wstring checkMissingFiles() const override { return {}; }

protected:
    TaskState doRun() override;

private:
    std::wstring displayName;
    std::wstring fileName;
    FormatSetting format;
    std::wstring keptPath;
    ptr<CommandClient> commandClient;
};

} // namespace vld
