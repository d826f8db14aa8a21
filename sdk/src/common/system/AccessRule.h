#pragma once
// Who may change what the program writes. Processes with different rights
// share the data folder. The folders in it that several accounts write in
// (the data folder itself, "dependencies", "cache", "banks", "presets", every
// folder the downloads make in "cache" and the folders made directly in
// "presets" for all accounts) are open to all and sticky, as the machine's
// temporary folder is: everyone may create in them, but only an entry's owner
// may rename or remove it. What any program creates in them is readable by
// all and writable by its creator only, whatever mode it asks for, so that no
// account can fill another's file and move it where the program trusts it.
// The state files that every process rewrites (configuration, settings,
// session, affiliate code, log, catalogue copy) are the one exception: they
// are writable by every local user. Anything else the program puts down (its
// executable copy, the self-update, the downloads, and everything extracted
// from packages, the engine's and the dependencies' folders included) is
// readable by all and writable by its owner only, wherever it lies.

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace vld {

struct AccessRule {
    // Group and others may write the object.
    bool sharedWrite = false;
    // A folder hands on to what is created in it later: readable by all,
    // writable by its creator alone, whatever mode the creating program asks for.
    bool inheritToNewFiles = false;
    // A shared folder in which only an entry's owner may rename or remove it (the sticky bit).
    bool ownerOnlyRemoval = false;
};

// The folders of the data folder that every account writes in, each after the
// folder it lies in ("presets/user" after "presets"): made together with the
// data folder, before any other account can take their names.
const std::vector<std::string>& sharedFoldersOfTheDataFolder();

AccessRule accessRuleFor(const boost::filesystem::path& path, bool isFolder, const boost::filesystem::path& dataFolder);

// The full mode bits the rule gives an object whose current mode is currentMode:
// the owner keeps read and write, execute follows the owner's execute bit.
unsigned accessModeFor(const AccessRule& rule, bool isFolder, unsigned currentMode);

} // namespace vld
