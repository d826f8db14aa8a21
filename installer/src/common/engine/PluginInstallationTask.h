#pragma once
// Installs a product's files of one format from its package: fetches the
// package (all formats of a product share one fetch), reads the format's
// entries through, and unpacks the entries under "<fileName>.<packageName>"
// to "<folder>/<fileName>.<extension>", which they replace in one step; then
// removes what else is installed of the format. The engine and banks, which
// every account loads, are root's alone: root's copy that is the package's
// already stays as it is, and anything else is put in place by root's client.
// A plug-in folder is written with the rights its place gives
// (common/engine/PlaceRights.h); one that no command may work in fails the
// task before anything is fetched. After the engine, the presets folder is made.

#include "common/channel/CommandClient.h"
#include "common/engine/FormatSetting.h"
#include "common/engine/PackageTask.h"

#include <optional>

namespace vld {

class PluginInstallationTask : public PackageTask {
public:
    PluginInstallationTask(ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, std::wstring displayName,
        std::wstring fileName, std::wstring package, FormatSetting format);

    std::wstring getDescription() const override;
    std::wstring checkMissingFiles() const override;
    bool needsRights() const override;

protected:
    TaskState doRun() override;
    std::optional<Error> refusal() const override;

private:
    std::wstring targetPath() const;
    // None where nobody may write the target.
    std::optional<Rights> rightsForUnpack() const;
    // The package's entries under prefix in place of the installed ones.
    TaskState unpack(const std::wstring& package, const std::wstring& prefix, Rights rights);
    // Whether the installed copy stays: root's, trusted, and exactly the package's files.
    bool keepsInstalledCopy(const std::wstring& package) const;
    // Whether the folder the user's presets go to needs nothing: root's in
    // the data folder, and the user's own business in its documents.
    bool presetsFolderIsRoots() const;
    void makePresetsFolder() const;

    std::wstring displayName;
    std::wstring fileName;
    FormatSetting format;
    ptr<CommandClient> commandClient;
};

} // namespace vld
