#pragma once
// Which links only root or this process's user can have put where they are
// (the rule of common/platform/FolderHandle.h): the walk follows no other
// link, and the tree operations move or copy no other.

#include <boost/system/error_code.hpp>

#include <sys/stat.h>

namespace vld {

// Whether the link, pinned and looked at, lies in the folder descriptor where
// nobody else could have put it.
bool isTrustedLink(int folder, const struct stat& link);

// A link met where the walk needs a folder: "A link stands where a folder was expected".
boost::system::error_code linkRefused();
// A link that fails the rule, met where it would be moved or copied.
boost::system::error_code untrustedLinkRefused();

} // namespace vld
