#pragma once
// Files that change what the program does (an address override, an
// executable to start, a package to unpack) are trusted only when nobody else
// could have put them there: a regular file owned by root or by the account
// the work is done for, writable by neither group nor others, reached through
// folders whose links that account or root placed (common/platform/FolderHandle.h).

#include <boost/filesystem/path.hpp>

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace vld {

// The account this process works for: its effective user.
unsigned currentAccount();

// A read-only descriptor (close-on-exec) of the file at the path, opened once
// and checked on that descriptor, so that what is used afterwards is what was
// checked; account names the one other owner than root that is accepted.
// -1 with the reason in whyNot when the file is not trusted.
int openTrustedFile(const boost::filesystem::path& path, unsigned account, std::wstring& whyNot);

// True when the file is trusted for this process's account; otherwise false
// with the reason in whyNot.
bool isTrustedFile(const boost::filesystem::path& path, std::wstring& whyNot);

// Where the trusted file lies, as a path without links: the links that the
// account or root placed on the way, which this account's walk follows, are
// ones that a process of other rights (root's client) must not follow for it.
// None when the file is not trusted.
std::optional<boost::filesystem::path> realPathOfTrustedFile(const boost::filesystem::path& path, unsigned account);

struct TrustedContent {
    std::string bytes;
    std::time_t modified = 0;
};

// The content of a trusted file and its modification time, both taken from
// the one descriptor that was checked; empty with the reason in whyNot.
std::optional<TrustedContent> readTrustedFile(
    const boost::filesystem::path& path, unsigned account, std::wstring& whyNot);

// Installed code (the engine, a dependency and its marker) counts as
// installed only when nobody but root and this process's account can change
// it: the entry and every folder from the folder base down to it are owned by
// one of them and writable by nobody else, but for a sticky folder of theirs.
// Otherwise the first entry on the way that fails, with the reason in whyNot.
std::optional<boost::filesystem::path> firstUntrustedEntry(
    const boost::filesystem::path& base, const boost::filesystem::path& path, std::wstring& whyNot);

// The same for the way to path, and where path is a folder for every entry
// below it as well: each file and folder owned by root or this process's
// account and writable by nobody else, a sticky folder included, since
// whoever may add a file to installed code may change what it does. A link
// inside counts without being followed: only they could have put it there.
// Anything that is neither a file, a folder nor a link fails.
std::optional<boost::filesystem::path> firstUntrustedEntryInTree(
    const boost::filesystem::path& base, const boost::filesystem::path& path, std::wstring& whyNot);

// The account that owns the entry at the path (a link not followed); none
// when nothing is there.
std::optional<unsigned> ownerOf(const boost::filesystem::path& path);

// Whether an entry stands at the path that another account than this
// process's owns, root included.
bool belongsToAnotherAccount(const boost::filesystem::path& path);
// The same, root not included.
bool belongsToAnotherUser(const boost::filesystem::path& path);
// Whether an entry stands at the path that this process's account owns, and
// that account is not root: a user's own copy of what root may hold instead.
bool belongsToThisUser(const boost::filesystem::path& path);

// Whether this process may put an entry at the path with its own rights: the
// nearest folder on the way that exists is one it may write in, and what
// stands at the path, if anything, is one it may replace there (its own, or
// in a folder without the sticky bit or of its own).
bool mayPutInPlace(const boost::filesystem::path& path);

// Whether the folder is one of root's places, where nothing that another
// account could have put or changed can lead root astray: the folder, or
// where it is still to be made the nearest folder above it, is root's, no
// link and writable by no other account, and so is every folder from the top
// down to it, but that a sticky folder of root's (as the machine's temporary
// folder) may be open to all on the way, since no other account can move
// root's folder in it. Writable by another account is any group or other
// write bit, whatever the group, and any access list entry that grants write
// to a user or group other than root. The path is read as the kernel reads
// it (plainPath); a relative one, or one with "..", is no place.
bool isRootsPlace(const boost::filesystem::path& folder);

class FileHandle;
class FolderHandle;

// The account that owns the folder held open; none when it cannot be looked at.
std::optional<unsigned> ownerOf(const FolderHandle& folder);

// Whether the entry of that name in the folder (a link not followed) is the
// very file the C file is open on: in a folder that every account may write,
// a name can have been given to another file meanwhile.
bool holdsOpenFile(const FolderHandle& folder, const std::string& name, std::FILE* file);
// The same for the entry at the path and an open handle.
bool holdsOpenFile(const boost::filesystem::path& path, const FileHandle& file);

} // namespace vld
