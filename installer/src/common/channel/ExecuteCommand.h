#pragma once
// File commands: a short list of texts whose first names the operation
// ("create", "copy", "merge", "move", "unzip", "delete", "relax") and whose
// others are its paths. The same code runs in the installer's own process and
// in the elevated command client, so every path is checked here: it must be
// absolute, free of ".." and at least two levels below the root, so that a
// wrong folder setting can never reach "/" or "/usr".

#include "common/channel/CommandResult.h"

#include <string>
#include <vector>

namespace vld {

// Never throws: every failure, exceptions included, becomes a result and a
// message for the user. A success leaves the message untouched.
CommandResult executeCommand(const std::vector<std::wstring>& tokens, std::wstring& message);

// "[" + the tokens joined by ", " + "]", as messages and log lines show a command.
std::wstring commandListForm(const std::vector<std::wstring>& tokens);

} // namespace vld
