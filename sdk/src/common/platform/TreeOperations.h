#pragma once
// Whole trees changed without following a link that another user could have
// put in them (common/platform/FolderHandle.h for which links are followed on
// the way to the tree). Each entry is looked at and then worked on through its
// folder's handle, so a folder swapped for a link in between is met as the
// link: a removal takes the link away, the others refuse it.
// Failures land in the error code; nothing is thrown.

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

namespace vld {

// The file, link or folder with all it holds; nothing there is no failure.
void removeTree(const boost::filesystem::path& path, boost::system::error_code& error);

// Links are copied as links. Without skipExisting a target file that already
// exists fails the copy; with it such files are kept and the rest is copied.
// Copies keep no setuid, setgid or sticky bit and no write for group and
// others. A link that another user could have put where it is (the rule by
// which the walk follows links) fails the copy.
void copyRecursive(const boost::filesystem::path& source, const boost::filesystem::path& target,
    boost::system::error_code& error, bool skipExisting);

// A rename, replacing a target file; onto another file system a copy and a
// removal. A link that another user could have put where it is is refused,
// also one swapped in for the source while the move was under way.
void moveTree(
    const boost::filesystem::path& source, const boost::filesystem::path& target, boost::system::error_code& error);

// Puts a new, empty folder with the access rule of its place at the path in
// one step with taking away the entry that stood there, which is then removed
// with all it holds: no other account can take the name in between.
void replaceWithNewFolder(const boost::filesystem::path& path, boost::system::error_code& error);

// The access rule applied to each folder before its contents, depth first;
// stops at the first failure. A link is neither changed nor descended into;
// a file with other names, or one that others may write, is left as it is,
// with a warning line. Below the path, an entry of another account than root
// is neither changed nor descended into: such entries are passed over with
// one warning line for the whole walk.
void relaxPermissionsRecursive(const boost::filesystem::path& path, boost::system::error_code& error);

} // namespace vld
