#pragma once
// Removing one file or folder (with all it holds) the way the program's repairs
// do: through the command channel, which asks for rights when this process
// lacks them. Runs to completion on the calling thread.

#include "common/system/Error.h"

#include <boost/filesystem/path.hpp>

#include <optional>

namespace vld {

class CommandClient;

// Nothing on success (also when nothing was there), else why it failed.
// Commands carry their paths as text, which cannot hold a name on disk that is
// not UTF-8: such a path is removed by this process itself, never by a
// command naming its decoded text (which could be another file).
std::optional<Error> removePath(CommandClient& commandClient, const boost::filesystem::path& path);

} // namespace vld
