#pragma once
// A task that installs or removes one piece of a product: its files in one
// format, its factory presets or a shared dependency. Each holds copies of
// the texts and the format row it needs, never the product itself.

#include "common/system/InstallerTask.h"

#include <string>

namespace vld {

class PluginTask : public InstallerTask {
public:
    // Empty when everything the task installs is in place; otherwise one
    // sentence for the user. Looks only at the file system; the task need
    // never have run.
    virtual std::wstring checkMissingFiles() const = 0;
    // Whether running the task would ask for rights, as far as the file
    // system tells before its package is there: a target folder that this
    // account may not write in, or an entry of another account to replace.
    virtual bool needsRights() const { return false; }

protected:
    // Keeps the error, logs it as a warning and ends the task as failed.
    TaskState fail(Error error);
};

} // namespace vld
