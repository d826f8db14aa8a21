#pragma once
// Installs a product's factory presets: the whole presets package replaces
// the product's factory presets folder. A package that only the cache could
// deliver is installed all the same. The presets and the product's presets
// folder are root's alone; root's presets that are the package's already stay.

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
    // Whether root's trusted presets are exactly the package's files, in
    // root's presets folder of the product: the step writes nothing.
    bool keepsInstalledPresets(const std::wstring& packagePath) const;

    std::wstring displayName;
    std::wstring targetFolder;
    ptr<CommandClient> commandClient;
};

} // namespace vld
