#pragma once
// Installs a product's files of one format from its package: fetches the
// package (all formats of a product share one fetch), reads the format's
// entries through, and unpacks the entries under "<fileName>.<packageName>"
// to "<folder>/<fileName>.<extension>", which they replace in one step; then
// removes what else is installed of the format. An engine that is the
// package's already stays as it is, but for the user's own copy where root's
// client runs. After the engine, the presets folder is made.

#include "common/channel/CommandClient.h"
#include "common/engine/FormatSetting.h"
#include "common/engine/PackageTask.h"

namespace vld {

class PluginInstallationTask : public PackageTask {
public:
    PluginInstallationTask(ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, std::wstring displayName,
        std::wstring fileName, std::wstring package, FormatSetting format, std::uint32_t release);

    std::wstring getDescription() const override;
    std::wstring checkMissingFiles() const override;
    bool needsRights() const override;

protected:
    TaskState doRun() override;

private:
    std::wstring targetPath() const;
    Rights rightsForUnpack() const;
    // The package's entries under prefix in place of the installed ones.
    TaskState unpack(const std::wstring& package, const std::wstring& prefix);
    // Whether the installed file is the package's entry under prefix, and
    // nobody but root and this account could have put it there.
    bool isTrustedCopyOf(const std::wstring& package, const std::wstring& prefix) const;
    // The folder the user's presets go to: in the data folder every user's,
    // root's where root's client runs; in the user's documents the user's own.
    void makePresetsFolder() const;

    std::wstring displayName;
    std::wstring fileName;
    FormatSetting format;
    // The release the package belongs to, which the engine's version tells.
    std::uint32_t release;
    ptr<CommandClient> commandClient;
};

} // namespace vld
