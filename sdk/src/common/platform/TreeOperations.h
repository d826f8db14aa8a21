#pragma once
// Whole trees changed without following a link that another user could have
// put in them (common/platform/FolderHandle.h for which links are followed on
// the way to the tree). Each entry is looked at and then worked on through its
// folder's handle, so a folder swapped for a link in between is met as the
// link: a removal takes the link away, the others refuse it.
// Failures land in the error code; nothing is thrown.

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <functional>
#include <string>

namespace vld {

class FolderHandle;

// The file, link or folder with all it holds; nothing there is no failure.
void removeTree(const boost::filesystem::path& path, boost::system::error_code& error);

// Links are copied as links. Without skipExisting a target file that already
// exists fails the copy; with it such files are kept and the rest is copied.
// Copies keep no setuid, setgid or sticky bit and no write for group and
// others. A link that another user could have put where it is (the rule by
// which the walk follows links) fails the copy.
void copyRecursive(const boost::filesystem::path& source, const boost::filesystem::path& target,
    boost::system::error_code& error, bool skipExisting);

// The copy of copyRecursive with skipExisting, for the account that asked
// for it: what it adds is that account's, also where root adds it. It enters
// no folder, and adds nothing at a name, that another account than root and
// this one holds, nor anything at a target path that leftOut names, and it
// copies no file that the account could not read where it was. An entry that
// this process may not read, enter or add (refused with EACCES or EPERM) is
// no failure of the merge. All that stays in the source, with one warning
// line for the whole merge.
void mergeTree(const boost::filesystem::path& source, const boost::filesystem::path& target, unsigned account,
    const std::function<bool(const boost::filesystem::path&)>& leftOut, boost::system::error_code& error);

// The copy of copyRecursive made whole under a fresh name beside the target,
// then put in its place as putInPlace does: whatever stood there stays until
// the copy is complete, and goes then.
void copyIntoPlace(
    const boost::filesystem::path& source, const boost::filesystem::path& target, boost::system::error_code& error);

// A rename in one step, onto another file system a copy and a removal;
// whatever stood at the target, of any owner or type, is exchanged for the
// source and removed afterwards, as putInPlace does. A link that another user
// could have put where it is is refused, also one swapped in for the source
// while the move was under way.
void moveTree(
    const boost::filesystem::path& source, const boost::filesystem::path& target, boost::system::error_code& error);

// A name beside the entry's for it to be made whole under, which nobody can
// have taken first: there are too many to guess.
std::string freshNameFor(const std::string& name);

// Puts the entry that was made whole under the fresh name at the name, both
// in the folder, in one step: a rename where the name is free, an exchange
// where anything stands there, whoever owns it and whatever it is. What was
// displaced is then removed with all it holds, following no link; that
// failing is only logged, as the entry is in place. Nobody ever finds the
// name empty, and nothing is written into what stood there.
void putInPlace(
    const FolderHandle& folder, const std::string& fresh, const std::string& name, boost::system::error_code& error);

// The entry of that name in the folder with all it holds; nothing there is no failure.
void removeTreeIn(const FolderHandle& folder, const std::string& name, boost::system::error_code& error);

// Gives a folder that all accounts share back to root where another account
// took it: opened without following a link, its owner set to root and the
// access rule of its place applied on that very folder. Nothing inside is
// moved or removed; what others put there stays theirs, and untrusted. A
// link or file at its name gives way to a new folder, as putInPlace puts it,
// but a folder that the new one displaces stays under the fresh name. Where
// the name changes hands meanwhile it looks again, a bounded number of times,
// and then puts a new folder there all the same. The look that finds the
// folder still at its name follows a create of root's in the parent, which
// waits for every rename that another account began there while the folder
// was still its own: none of them lands after a give-back that succeeded.
void giveBackToRoot(const boost::filesystem::path& path, boost::system::error_code& error);

// The access rule applied to each folder before its contents, depth first;
// stops at the first failure. A link is neither changed nor descended into;
// a file with other names, or one that others may write, is left as it is,
// with a warning line. Below the path, an entry of another account than root
// is neither changed nor descended into: such entries are passed over with
// one warning line for the whole walk.
void relaxPermissionsRecursive(const boost::filesystem::path& path, boost::system::error_code& error);

} // namespace vld
