#pragma once
// The last task of a full uninstall: deletes the program's known files and
// folders in the data folder through the command channel, after the products
// themselves are gone. The data folder, its log and the program's own copy
// stay: they go when the program ends.
//
// Every path it deletes lies directly in the data folder: a product whose id
// or file name would lead elsewhere has its files skipped with a warning.
// Runs on the executor's worker; a failed deletion does not stop the others.

#include "common/system/InstallerTask.h"
#include "common/system/Ptr.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <utility>
#include <vector>

namespace vld {

class CommandClient;
class PluginRepository;

class TrashVostrelindTask : public InstallerTask {
public:
    TrashVostrelindTask(ptr<CommandClient> commandClient, ptr<PluginRepository> repository);

    float getProgress() const override { return 0.0f; }
    std::wstring getDescription() const override { return L"Trashing Vostrelind data folder..."; }

    // Tasks queued ahead of this one that must all have succeeded: otherwise
    // nothing is deleted and the task ends cancelled. The queue cancels what
    // waits behind a failure, but a failure can come before this task is queued.
    void setPrerequisites(std::vector<ptr<InstallerTask>> tasks) { prerequisites = std::move(tasks); }

    // The names in the data folder to delete, in order; the configuration file
    // under every spelling of its name found there.
    std::vector<boost::filesystem::path> entries() const;

protected:
    TaskState doRun() override;

private:
    ptr<CommandClient> commandClient;
    ptr<PluginRepository> repository;
    // The product names, read on the main thread: the worker never touches the catalogue.
    std::vector<std::pair<std::wstring, std::wstring>> products;
    std::vector<ptr<InstallerTask>> prerequisites;
};

} // namespace vld
