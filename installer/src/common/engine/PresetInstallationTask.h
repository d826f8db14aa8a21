#pragma once
// Installs a product's factory presets: the whole presets package replaces
// the product's factory presets folder. A package that only the cache could
// deliver is installed all the same.

#include "common/channel/CommandClient.h"
#include "common/data/DataLoader.h"
#include "common/engine/PluginTask.h"

namespace vld {

class PresetInstallationTask : public PluginTask {
public:
    PresetInstallationTask(ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, std::wstring displayName,
                           std::wstring package, std::wstring targetFolder);

    float getProgress() const override;
    std::wstring getDescription() const override;
    std::wstring checkMissingFiles() const override;

protected:
    TaskState doRun() override;

private:
    std::wstring displayName;
    std::wstring package;
    std::wstring targetFolder;
    // Set once by the first step, read by getProgress on the main thread: atomic access only.
    ptr<FileFuture> future;
    ptr<CommandClient> commandClient;
    ptr<DataLoader> dataLoader;
};

} // namespace vld
