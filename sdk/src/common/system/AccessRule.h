#pragma once
// Who may change what the program writes. Processes with different rights
// share the data folder, so its folders and the state files in it are
// writable by every local user; everything else the program puts down (its
// executable copy, the plug-ins and everything extracted from packages) is
// readable by all and writable by its owner only.

#include <boost/filesystem/path.hpp>

namespace vld {

struct AccessRule {
    // Group and others may write the object.
    bool sharedWrite = false;
    // A folder passes read and write for everyone on to what is created in it later.
    bool inheritToNewFiles = false;
};

AccessRule accessRuleFor(const boost::filesystem::path& path, bool isFolder,
                         const boost::filesystem::path& dataFolder);

// The full mode bits the rule gives an object whose current mode is currentMode:
// the owner keeps read and write, execute follows the owner's execute bit.
unsigned accessModeFor(const AccessRule& rule, bool isFolder, unsigned currentMode);

} // namespace vld
