#pragma once
// Folders for sockets and lock files that live only while the machine runs,
// and the user's own folder for downloads that cannot go into the shared cache.

#include "common/system/Result.h"

#include <boost/filesystem/path.hpp>

#include <optional>

namespace vld {

// The current user's private folder: $XDG_RUNTIME_DIR/vostrelind, else
// <cache>/vostrelind/runtime in the user's XDG cache folder (said once in the
// log). Made 0700 when missing; refused unless it is a real folder (not a
// link) that belongs to us.
Result<boost::filesystem::path> privateRuntimeFolder();

// The current user's own download folder: <cache>/vostrelind/downloads in the
// user's XDG cache folder, made and checked as privateRuntimeFolder's. Either
// of the two names may also be a link that only the user or root could have
// placed (the rule of common/platform/FolderHandle.h) to a folder of the
// user's that nobody else may write, as the user may keep the cache
// elsewhere; that folder is taken as it is. "vostrelind" may be such a link
// for the fallback runtime folder too.
Result<boost::filesystem::path> privateDownloadFolder();

// The same folder where it exists already, as privateDownloadFolder would
// take it; none otherwise, and nothing is made.
std::optional<boost::filesystem::path> existingPrivateDownloadFolder();

// Lock files that every user shares, root included: <root>/tmp/vostrelind-locks,
// sticky and open to all (1777), so nobody can remove another user's files.
// A missing <root>/tmp is made the same way; an existing one is left alone.
// Refused as not protected when another account made it or could swap it:
// a link, not root's or ours, or open to all without the sticky bit.
Result<boost::filesystem::path> sharedLockFolder();

// Whether sharedLockFolder's error is that refusal: the folder is there, but
// its locks guarantee nothing.
bool isUnprotectedFolder(const Error& error);

} // namespace vld
