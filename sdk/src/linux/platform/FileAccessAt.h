#pragma once
// The access rule applied to an entry named inside an open folder, for the
// walks that hold their folders open (common/platform/FolderHandle.h).

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

namespace vld {

// name inside the folder descriptor (AT_FDCWD for a path); path names the
// entry in messages, finalPath chooses the rule. A link, and a file with more
// than one name (with a warning line), are left as they are.
void grantUsersFullAccessAt(int folder, const char* name, const boost::filesystem::path& path,
    const boost::filesystem::path& finalPath, boost::system::error_code& error);

} // namespace vld
