#pragma once
// File commands: a short list of texts whose first names the operation
// ("create", "copy", "move", "unzip", "delete", "relax") and whose
// others are its paths. The same code runs in the installer's own process and
// in the elevated command client, so every path is checked here: it must be
// absolute, free of ".." and at least two levels below the root, so that a
// wrong folder setting can never reach "/" or "/usr". Root working for
// another account acts only in the data folder and in root's places
// (common/platform/FileTrust.h): any account may choose a plug-in folder.

#include "common/channel/CommandResult.h"

#include <string>
#include <vector>

namespace vld {

// Never throws: every failure, exceptions included, becomes a result and a
// message for the user. A success leaves the message untouched. account is
// the user the command is done for, this process's own or, in the elevated
// client, its parent's: "unzip" unpacks only an archive that this user or
// root owns and no one else may write.
CommandResult executeCommand(const std::vector<std::wstring>& tokens, std::wstring& message, unsigned account);

// "[" + the tokens joined by ", " + "]", as messages and log lines show a command.
std::wstring commandListForm(const std::vector<std::wstring>& tokens);

} // namespace vld
