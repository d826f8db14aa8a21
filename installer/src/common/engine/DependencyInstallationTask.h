#pragma once
// Installs a dependency that several products share into
// "<data folder>/dependencies/<id>". The marker "<id>.installed" beside the
// folder holds the package last unpacked there (UTF-8, nothing else); when it
// names this package the task ends at once, so a second product that needs
// the same package unpacks nothing. Uninstalling products never removes a
// dependency.
//
// Every user's plug-ins load the dependency: it counts as installed only
// while nobody but root and this account can change any entry of its tree,
// its marker, or a folder on the way from the data folder. Otherwise the
// package is unpacked afresh, and the new copy takes the place of what stands
// there in one step. The copy, its marker and "dependencies" are root's
// alone, written through the client that the install's first step started;
// the user's own copy, current or not, is handed to root so.

#include "common/channel/CommandClient.h"
#include "common/engine/PackageTask.h"

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>

namespace vld {

class DependencyInstallationTask : public PackageTask {
public:
    DependencyInstallationTask(
        ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, std::wstring id, std::wstring package);

    std::wstring getDescription() const override;
    // Only whether the folder, all it holds, and the marker are there and
    // trusted counts, not the marker's content.
    std::wstring checkMissingFiles() const override;
    bool needsRights() const override;

    std::wstring dependencyFolder() const;
    std::wstring markerPath() const;

protected:
    TaskState doRun() override;

private:
    // The first entry of the installed copy that is not trusted; none where
    // all of it is, or nothing is there.
    std::optional<boost::filesystem::path> untrustedEntry(std::wstring& whyNot) const;
    // What the marker names; none with the reason where it cannot be read.
    std::optional<std::wstring> markedPackage(std::wstring& whyNot) const;
    // Whether root's trusted copy, its marker and "dependencies" are in
    // place, and the marker names this package: the step writes nothing.
    bool keepsInstalledCopy() const;
    void writeMarker(bool throughClient) const;
    Result<> copyMarkerAsRoot(const std::wstring& marker) const;

    std::wstring id;
    ptr<CommandClient> commandClient;
};

} // namespace vld
