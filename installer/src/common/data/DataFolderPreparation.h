#pragma once
// Getting the data folder ready at every start, through the command channel,
// so that a folder the user may not create brings up the elevated command
// client before any window exists. Main thread; each command runs to completion.

#include <string>

namespace vld {

class CommandClient;

// The per-user folder of older versions, "vostreLind" in the local
// application-data folder; empty when that folder cannot be had.
std::wstring oldDataFolderPath();

// Creates the data folder (throws "Could not create Vostrelind folder" and the
// error when that fails) and the folders in it that all users write in (a
// user's start leaves those that are missing, and but for the cache those that
// another user holds, to the first install with root's client), merges the old
// folder into it when one exists, with the user's own rights alone, and opens
// its permissions unless told to leave them; all but the first only warn.
void prepareDataFolder(CommandClient& commandClient, bool relaxPermissions);

} // namespace vld
