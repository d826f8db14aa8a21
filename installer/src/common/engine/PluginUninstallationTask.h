#pragma once
// Removes a product's installed item of one format (for AAX also the bundle
// of the same name directly in the standard AAX folder). Removing what is not
// there succeeds, so uninstalling a format that is not installed is a success.
// An install leaves out the item it has just put in place of the old one.
// A plug-in goes with the rights its place gives (common/engine/PlaceRights.h):
// in an install through the client that the install's first step started,
// else through one started where none runs; an item in a folder of another
// account stays, and the task fails naming the folder, as it does at once,
// asking for nothing, where no command may work in the format's folder.

#include "common/channel/CommandClient.h"
#include "common/engine/FormatSetting.h"
#include "common/engine/PluginTask.h"

#include <optional>
#include <string>
#include <vector>

namespace vld {

class PluginUninstallationTask : public PluginTask {
public:
    PluginUninstallationTask(ptr<CommandClient> commandClient, std::wstring displayName, std::wstring fileName,
        FormatSetting format, std::wstring keptPath = {});

    float getProgress() const override { return 0.0f; }
    std::wstring getDescription() const override;
    std::wstring checkMissingFiles() const override { return {}; }
    bool needsRights() const override;

protected:
    TaskState doRun() override;

private:
    // The items to remove, the kept one left out.
    std::vector<std::wstring> removedPaths() const;
    // None where nobody may remove the item.
    std::optional<Rights> rightsToRemove(const std::wstring& path) const;

    std::wstring displayName;
    std::wstring fileName;
    FormatSetting format;
    std::wstring keptPath;
    ptr<CommandClient> commandClient;
};

} // namespace vld
