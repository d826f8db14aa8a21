#pragma once
// Folders for sockets and lock files that live only while the machine runs.

#include "common/system/Result.h"

#include <boost/filesystem/path.hpp>

namespace vld {

// The current user's private folder: $XDG_RUNTIME_DIR/vostrelind, else
// /tmp/vostrelind-<uid>. Made 0700 when missing; refused unless it is a real
// folder (not a link) that belongs to us.
Result<boost::filesystem::path> privateRuntimeFolder();

// Lock files that every user shares, root included: <root>/tmp/vostrelind-locks,
// sticky and open to all (1777), so nobody can remove another user's files.
// A missing <root>/tmp is made the same way; an existing one is left alone.
Result<boost::filesystem::path> sharedLockFolder();

} // namespace vld
