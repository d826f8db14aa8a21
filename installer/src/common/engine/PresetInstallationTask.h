#pragma once
// Installs a product's factory presets: the whole presets package replaces
// the product's factory presets folder. A package that only the cache could
// deliver is installed all the same.

#include "common/channel/CommandClient.h"
#include "common/engine/PackageTask.h"

namespace vld {

class PresetInstallationTask : public PackageTask {
public:
    PresetInstallationTask(ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, std::wstring displayName,
        std::wstring package, std::wstring targetFolder);

    std::wstring getDescription() const override;
    std::wstring checkMissingFiles() const override;
    bool needsRights() const override;

protected:
    TaskState doRun() override;

private:
    std::wstring displayName;
    std::wstring targetFolder;
    ptr<CommandClient> commandClient;
};

} // namespace vld
