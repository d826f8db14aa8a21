#pragma once
// Rewrites a file so that readers only ever see the old or the new content:
// the bytes go to a temporary file beside it, which gets the file's access
// rule, reaches the disk, and is then renamed over the old file. A crash or
// a full disk leaves the old file as it was.
//
// A shared state file (common/system/AccessRule.h) that another account owns
// in the sticky data folder cannot be replaced: it is rewritten in place
// instead, which a reader in between, or a crash, may find damaged.

#include "common/platform/FileHandle.h"
#include "common/system/Result.h"

#include <boost/filesystem/path.hpp>

#include <string_view>

namespace vld {

Result<> writeFileAtomically(const boost::filesystem::path& path, std::string_view bytes);

// The same with the bytes of the file source, streamed, and the given mode
// bits in place of the access rule (0755 for a program). Never follows a link
// at path: the link itself is replaced.
Result<> copyFileAtomically(const boost::filesystem::path& source, const boost::filesystem::path& path, unsigned mode);
// The same from the start of a file held open, so that what is copied is the
// file that was opened.
Result<> copyFileAtomically(const FileHandle& source, const boost::filesystem::path& path, unsigned mode);

} // namespace vld
