#pragma once
// Who may change what the program writes. Processes with different rights
// share the data folder, so the program's own folders in it and the state
// files that every process rewrites (configuration, settings, session,
// affiliate code, log, catalogue copy) are writable by every local user.
// Anything else the program puts down (its executable copy, the self-update,
// the downloads in the cache, and everything extracted from packages, the
// engine included) is readable by all and writable by its owner only,
// wherever it lies: other users must not be able to change code that every
// user runs, nor a package between its download and its unpacking. In the
// shared folders another user may still replace such a file by one of their
// own, which is why a download is trusted only while its owner is the user or
// root. The folders that hold code every user loads (the data folder itself
// for the engine, "dependencies" for the dependencies) are sticky, so that
// nobody but an entry's owner may rename or remove it there; the folders
// unpacked from packages are code as much as their files are.

#include <boost/filesystem/path.hpp>

namespace vld {

struct AccessRule {
    // Group and others may write the object.
    bool sharedWrite = false;
    // A folder passes read and write for everyone on to what is created in it later.
    bool inheritToNewFiles = false;
    // A shared folder in which only an entry's owner may rename or remove it (the sticky bit).
    bool ownerOnlyRemoval = false;
};

AccessRule accessRuleFor(const boost::filesystem::path& path, bool isFolder, const boost::filesystem::path& dataFolder);

// The full mode bits the rule gives an object whose current mode is currentMode:
// the owner keeps read and write, execute follows the owner's execute bit.
unsigned accessModeFor(const AccessRule& rule, bool isFolder, unsigned currentMode);

} // namespace vld
