#include "common/platform/TreeOperations.h"

#include "common/platform/FolderHandle.h"
#include "common/system/Log.h"
#include "linux/platform/DescriptorCopy.h"
#include "linux/platform/FolderListing.h"
#include "linux/platform/LinkTarget.h"
#include "linux/platform/LinkTrust.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// Another user swapping entries back and forth can make a step meet
// something else than it looked at; it looks again, this often at most.
constexpr int maximumAttempts = 16;

void fail(boost::system::error_code& error, int code)
{
    error.assign(code, boost::system::system_category());
}

// The entry as it is now, links not followed; false with errno when it cannot be seen.
bool lookAt(const FolderHandle& folder, const std::string& name, struct stat& status)
{
    return ::fstatat(folder.nativeHandle(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry itself, a link included, held by an O_PATH descriptor so that
// what is checked is what is worked on; -1 with errno when it cannot be.
int pinEntry(const FolderHandle& folder, const std::string& name, struct stat& status)
{
    const int descriptor = ::openat(folder.nativeHandle(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor >= 0 && ::fstat(descriptor, &status) != 0) {
        const int code = errno;
        ::close(descriptor);
        errno = code;
        return -1;
    }
    return descriptor;
}

// A copy belongs to whoever makes it, root included: it keeps no bit that
// would lend the maker's rights to whoever runs it or let others change it.
mode_t copiedMode(mode_t mode)
{
    return mode & 0777 & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
}

// Calls visit with the name of each entry of the folder, as listed at the
// start, until one of the calls sets the error.
template <typename Visit> void forEachEntry(const FolderHandle& folder, boost::system::error_code& error, Visit visit)
{
    const std::vector<std::string> names = namesIn(folder, error);
    for (auto name = names.begin(); !error && name != names.end(); ++name)
        visit(*name);
}

// The entry's parent folder and its name, for an absolute path with a last element.
bool splitPath(const fs::path& path, FolderHandle& parent, std::string& name, boost::system::error_code& error)
{
    name = path.filename().string();
    if (!path.is_absolute() || !path.has_parent_path() || name.empty() || name == "." || name == "..") {
        fail(error, EINVAL);
        return false;
    }
    parent = FolderHandle::open(path.parent_path(), false, error);
    return !error;
}

bool isGone(const boost::system::error_code& error)
{
    return error == boost::system::errc::no_such_file_or_directory;
}

void removeEntry(const FolderHandle& parent, const std::string& name, boost::system::error_code& error)
{
    error.clear();
    for (int attempt = 0; attempt < maximumAttempts; ++attempt) {
        struct stat status { };
        if (!lookAt(parent, name, status)) {
            if (errno != ENOENT)
                fail(error, errno);
            return;
        }
        if (!S_ISDIR(status.st_mode)) {
            if (::unlinkat(parent.nativeHandle(), name.c_str(), 0) == 0 || errno == ENOENT)
                return;
            if (errno != EISDIR) {
                fail(error, errno);
                return;
            }
            continue;
        }
        const FolderHandle folder = parent.folder(name, false, error);
        if (error) {
            // Swapped for a link or taken away since it was looked at: look again.
            error.clear();
            continue;
        }
        forEachEntry(folder, error, [&](const std::string& entry) { removeEntry(folder, entry, error); });
        if (error)
            return;
        if (::unlinkat(parent.nativeHandle(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return;
        if (errno != ENOTDIR && errno != ENOTEMPTY && errno != EEXIST) {
            fail(error, errno);
            return;
        }
    }
    fail(error, EAGAIN);
}

// The source put at the target in one step: renamed where the target's name
// is free, exchanged where anything stands there. True when something was
// displaced: it stands at the source's name now.
bool placeEntry(const FolderHandle& sourceParent, const std::string& sourceName, const FolderHandle& targetParent,
    const std::string& targetName, boost::system::error_code& error)
{
    error.clear();
    const int from = sourceParent.nativeHandle();
    const int to = targetParent.nativeHandle();
    for (int attempt = 0; attempt < maximumAttempts; ++attempt) {
        // The two in either order by turns: a name that comes and goes in
        // step with these calls (each waits for the folder's lock, as every
        // rename in it does) would meet each of them in the wrong state.
        const bool exchangeFirst = attempt % 2 == 1;
        for (const bool exchange : { exchangeFirst, !exchangeFirst }) {
            const unsigned flags = exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
            if (::renameat2(from, sourceName.c_str(), to, targetName.c_str(), flags) == 0)
                return exchange;
            // Taken, or taken away since: the other call fits now.
            if (errno != (exchange ? ENOENT : EEXIST)) {
                fail(error, errno);
                return false;
            }
        }
    }
    fail(error, EAGAIN);
    return false;
}

// What an entry put in place displaced: the new entry is in place already,
// so a failure here costs only the space.
void removeDisplaced(const FolderHandle& folder, const std::string& name)
{
    boost::system::error_code removal;
    removeEntry(folder, name, removal);
    if (removal)
        logWarningLine("Could not remove '", folder.path() / name, "': ", removal.message());
}

// Entries a walk passed over, for one line about them all.
struct PassedOver {
    std::size_t passedOver = 0;
    fs::path firstPassedOver;

    void passOver(const FolderHandle& parent, const std::string& name)
    {
        if (passedOver++ == 0)
            firstPassedOver = parent.path() / name;
    }
};

// How a copy goes: whole, or as a merge that adds only what is missing. A
// merge works for an account, which gets what it adds, whoever adds it.
struct CopyWalk {
    bool skipExisting = false;
    std::optional<uid_t> account;
    // Target paths that a merge never enters, besides other accounts' entries.
    std::function<bool(const fs::path&)> leftOut;
    PassedOver passedOver;
};

bool heldByAnotherAccount(const struct stat& status, uid_t account)
{
    return status.st_uid != 0 && status.st_uid != account;
}

// The entry that the descriptor holds handed to the merge's account; a plain copy keeps its maker.
bool handOver(int descriptor, const CopyWalk& walk)
{
    return !walk.account || ::fchownat(descriptor, "", *walk.account, static_cast<gid_t>(-1), AT_EMPTY_PATH) == 0;
}

// The link just made handed over as handOver does. One that the folder's
// owner put in its place meanwhile keeps its owner, and so does another
// link's second name.
void handOverLink(
    const FolderHandle& folder, const std::string& name, const CopyWalk& walk, boost::system::error_code& error)
{
    if (!walk.account)
        return;
    struct stat status { };
    const int made = pinEntry(folder, name, status);
    if (made < 0) {
        fail(error, errno);
        return;
    }
    if (S_ISLNK(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid() && !handOver(made, walk))
        fail(error, errno);
    ::close(made);
}

// Root merging for an account hands over no copy of a file that the account
// could not read where it was (another's, not readable by all).
bool unreadableForTheAccount(const struct stat& status, const CopyWalk& walk)
{
    return walk.account && status.st_uid != *walk.account && (status.st_mode & S_IROTH) == 0;
}

void copyRegularFile(const FolderHandle& sourceFolder, const FolderHandle& targetFolder, const std::string& name,
    const std::string& targetName, CopyWalk& walk, boost::system::error_code& error)
{
    const int source
        = ::openat(sourceFolder.nativeHandle(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0) {
        fail(error, errno);
        return;
    }
    struct stat status { };
    const bool stated = ::fstat(source, &status) == 0;
    if (!stated || !S_ISREG(status.st_mode)) {
        // Swapped for something else since it was looked at.
        fail(error, stated ? EINVAL : errno);
        ::close(source);
        return;
    }
    if (unreadableForTheAccount(status, walk)) {
        walk.passedOver.passOver(sourceFolder, name);
        ::close(source);
        return;
    }
    const int target = ::openat(targetFolder.nativeHandle(), targetName.c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, copiedMode(status.st_mode));
    if (target < 0) {
        if (errno != EEXIST || !walk.skipExisting)
            fail(error, errno);
        ::close(source);
        return;
    }
    if (!handOver(target, walk))
        fail(error, errno);
    else if (const int code = copyContent(source, target))
        fail(error, code);
    else if (::fchmod(target, copiedMode(status.st_mode)) != 0)
        fail(error, errno);
    if (::close(target) != 0 && !error)
        fail(error, errno);
    ::close(source);
}

// A copy of a link is this process's link, which the walk would follow where
// this user's folder holds it: only a link that nobody else could have put
// where it is gets one.
void copyLink(const FolderHandle& sourceFolder, const std::string& name, const FolderHandle& targetFolder,
    const std::string& targetName, const CopyWalk& walk, boost::system::error_code& error)
{
    struct stat status { };
    const int link = pinEntry(sourceFolder, name, status);
    if (link < 0) {
        fail(error, errno);
        return;
    }
    std::optional<std::string> linkTarget;
    if (!S_ISLNK(status.st_mode))
        fail(error, EINVAL); // Swapped for something else since it was looked at.
    else if (!isTrustedLink(sourceFolder.nativeHandle(), status))
        error = untrustedLinkRefused();
    else if (!(linkTarget = readLinkTarget(link, "")))
        fail(error, errno);
    ::close(link);
    if (!linkTarget)
        return;
    if (::symlinkat(linkTarget->c_str(), targetFolder.nativeHandle(), targetName.c_str()) == 0)
        handOverLink(targetFolder, targetName, walk, error);
    else if (errno != EEXIST || !walk.skipExisting)
        fail(error, errno);
}

void copyEntry(const FolderHandle& sourceFolder, const std::string& name, const FolderHandle& targetFolder,
    const std::string& targetName, CopyWalk& walk, boost::system::error_code& error);

// A merge never enters what another account holds: it could be filled or
// read by that account, and it is not the merge's account's to add to.
bool passesOverAnotherAccounts(
    const struct stat& target, const FolderHandle& sourceFolder, const std::string& name, CopyWalk& walk)
{
    if (!walk.account || !heldByAnotherAccount(target, *walk.account))
        return false;
    walk.passedOver.passOver(sourceFolder, name);
    return true;
}

void copyFolder(const FolderHandle& sourceFolder, const std::string& name, const struct stat& status,
    const FolderHandle& targetFolder, const std::string& targetName, CopyWalk& walk, boost::system::error_code& error)
{
    struct stat there { };
    if (lookAt(targetFolder, targetName, there) && passesOverAnotherAccounts(there, sourceFolder, name, walk))
        return;
    const FolderHandle source = sourceFolder.folder(name, false, error);
    if (error)
        return;
    // Listed before the target is made, so that a folder the walk may not
    // read leaves no empty copy behind.
    const std::vector<std::string> names = namesIn(source, error);
    if (error)
        return;
    const bool made = ::mkdirat(targetFolder.nativeHandle(), targetName.c_str(), copiedMode(status.st_mode)) == 0;
    if (!made && errno != EEXIST) {
        fail(error, errno);
        return;
    }
    const FolderHandle target = targetFolder.folder(targetName, false, error);
    if (error)
        return;
    // Made by another account after the look, where everyone may make names.
    if (::fstat(target.nativeHandle(), &there) != 0) {
        fail(error, errno);
        return;
    }
    if (passesOverAnotherAccounts(there, sourceFolder, name, walk))
        return;
    if (made && there.st_uid == ::geteuid() && !handOver(target.nativeHandle(), walk)) {
        fail(error, errno);
        return;
    }
    for (auto entry = names.begin(); !error && entry != names.end(); ++entry)
        copyEntry(source, *entry, target, *entry, walk, error);
}

// A merge runs with its account's own rights: an entry it may not read, or
// not add where it belongs, is not that account's to merge, and stays.
bool refusedToTheAccount(const boost::system::error_code& error, const CopyWalk& walk)
{
    return walk.account
        && (error == boost::system::errc::permission_denied || error == boost::system::errc::operation_not_permitted);
}

void copyEntry(const FolderHandle& sourceFolder, const std::string& name, const FolderHandle& targetFolder,
    const std::string& targetName, CopyWalk& walk, boost::system::error_code& error)
{
    error.clear();
    if (walk.leftOut && walk.leftOut(targetFolder.path() / targetName)) {
        walk.passedOver.passOver(sourceFolder, name);
        return;
    }
    struct stat status { };
    if (!lookAt(sourceFolder, name, status))
        fail(error, errno);
    else if (S_ISLNK(status.st_mode))
        copyLink(sourceFolder, name, targetFolder, targetName, walk, error);
    else if (S_ISREG(status.st_mode))
        copyRegularFile(sourceFolder, targetFolder, name, targetName, walk, error);
    else if (S_ISDIR(status.st_mode))
        copyFolder(sourceFolder, name, status, targetFolder, targetName, walk, error);
    else
        fail(error, ENOTSUP);
    if (refusedToTheAccount(error, walk)) {
        walk.passedOver.passOver(sourceFolder, name);
        error.clear();
    }
}

void copyTree(const fs::path& source, const fs::path& target, CopyWalk& walk, boost::system::error_code& error)
{
    FolderHandle sourceParent;
    FolderHandle targetParent;
    std::string sourceName;
    std::string targetName;
    if (splitPath(source, sourceParent, sourceName, error) && splitPath(target, targetParent, targetName, error))
        copyEntry(sourceParent, sourceName, targetParent, targetName, walk, error);
}

// The rule applied to the entry itself; the folder to go on into, when it
// was one as looked at.
std::optional<FolderHandle> relaxItself(
    const FolderHandle& parent, const std::string& name, const struct stat& looked, boost::system::error_code& error)
{
    parent.grantUsersFullAccess(name, parent.path() / name, error);
    if (error || !S_ISDIR(looked.st_mode))
        return std::nullopt;
    FolderHandle folder = parent.folder(name, false, error);
    if (error) {
        // Swapped for a link after it was looked at: a link is not descended into.
        if (!isGone(error))
            error.clear();
        return std::nullopt;
    }
    return folder;
}

// What another account (not root) keeps in the shared folders is its own:
// the relax neither changes it nor descends into it. Were its entries a
// failure, any account could make every start of every other user ask for
// administrator rights; were they walked, as slow as it liked.
bool belongsToAnotherUser(const struct stat& status)
{
    return heldByAnotherAccount(status, ::geteuid());
}

// An entry that turned into another account's while it was worked on: whatever stopped the rule there.
void passOverAnotherAccounts(
    const FolderHandle& parent, const std::string& name, PassedOver& walk, boost::system::error_code& error)
{
    struct stat status { };
    if (!lookAt(parent, name, status) || !belongsToAnotherUser(status))
        return;
    walk.passOver(parent, name);
    error.clear();
}

void relaxEntry(
    const FolderHandle& parent, const std::string& name, bool top, PassedOver& walk, boost::system::error_code& error)
{
    struct stat status { };
    if (!lookAt(parent, name, status)) {
        fail(error, errno);
        return;
    }
    if (!top && belongsToAnotherUser(status)) {
        walk.passOver(parent, name);
        return;
    }
    const std::optional<FolderHandle> folder = relaxItself(parent, name, status, error);
    std::vector<std::string> names;
    if (folder)
        names = namesIn(*folder, error);
    if (error) {
        if (!top)
            passOverAnotherAccounts(parent, name, walk, error);
        return;
    }
    for (auto entry = names.begin(); !error && entry != names.end(); ++entry)
        relaxEntry(*folder, *entry, false, walk, error);
}

// A copy made whole under a fresh name beside the target, then put in place.
void copyEntryIntoPlace(const FolderHandle& sourceParent, const std::string& sourceName,
    const FolderHandle& targetParent, const std::string& targetName, boost::system::error_code& error)
{
    const std::string fresh = freshNameFor(targetName);
    CopyWalk walk;
    copyEntry(sourceParent, sourceName, targetParent, fresh, walk, error);
    if (!error && placeEntry(targetParent, fresh, targetParent, targetName, error))
        removeDisplaced(targetParent, fresh);
    if (error) {
        boost::system::error_code ignored;
        removeEntry(targetParent, fresh, ignored);
    }
}

// The rename took whatever stood at the source name by then. Another user
// may have swapped a link in after the source was looked at: such a link
// goes back to where it was, or away when that name is taken again. A link
// inside a folder that arrived needs no look: the folder keeps its owner and
// mode, which the rule judges its links by.
void refuseSwappedInLink(const FolderHandle& sourceParent, const std::string& sourceName,
    const FolderHandle& targetParent, const std::string& targetName, const struct stat& pinned,
    boost::system::error_code& error)
{
    struct stat moved { };
    if (!lookAt(targetParent, targetName, moved) || !S_ISLNK(moved.st_mode)
        || (moved.st_dev == pinned.st_dev && moved.st_ino == pinned.st_ino))
        return;
    error = untrustedLinkRefused();
    if (::renameat2(targetParent.nativeHandle(), targetName.c_str(), sourceParent.nativeHandle(), sourceName.c_str(),
            RENAME_NOREPLACE)
        != 0)
        ::unlinkat(targetParent.nativeHandle(), targetName.c_str(), 0);
}

// The source that was pinned put at the target in one step, or onto another
// file system copied whole beside it and put there, then removed.
void moveEntry(const FolderHandle& sourceParent, const std::string& sourceName, const FolderHandle& targetParent,
    const std::string& targetName, const struct stat& pinned, boost::system::error_code& error)
{
    const bool displaced = placeEntry(sourceParent, sourceName, targetParent, targetName, error);
    if (!error) {
        refuseSwappedInLink(sourceParent, sourceName, targetParent, targetName, pinned, error);
        if (displaced)
            removeDisplaced(sourceParent, sourceName);
        return;
    }
    if (error != boost::system::errc::cross_device_link)
        return;
    copyEntryIntoPlace(sourceParent, sourceName, targetParent, targetName, error);
    if (!error)
        removeEntry(sourceParent, sourceName, error);
}

// What a new folder displaced from a shared folder's name: a link or file
// holds no user's content and goes; a folder that took the name after it was
// looked at holds someone's, and stays where the exchange put it.
void removeDisplacedUnlessFolder(const FolderHandle& folder, const std::string& name)
{
    struct stat status { };
    if (!lookAt(folder, name, status))
        return;
    if (S_ISDIR(status.st_mode)) {
        logWarningLine("Kept '", folder.path() / name, "': a folder took the name while it was given back");
        return;
    }
    if (::unlinkat(folder.nativeHandle(), name.c_str(), 0) != 0 && errno != ENOENT) {
        const boost::system::error_code removal(errno, boost::system::system_category());
        logWarningLine("Could not remove '", folder.path() / name, "': ", removal.message());
    }
}

// A new folder of root's with the access rule of the path, put at the name
// in one step in place of whatever stands there.
void replaceWithNewFolder(
    const FolderHandle& parent, const std::string& name, const fs::path& path, boost::system::error_code& error)
{
    const std::string fresh = freshNameFor(name);
    const FolderHandle made = parent.newFolder(fresh, error);
    if (!error)
        parent.grantUsersFullAccess(fresh, path, error);
    const bool displaced = !error && placeEntry(parent, fresh, parent, name, error);
    if (error && made.isOpen()) {
        boost::system::error_code ignored;
        removeEntry(parent, fresh, ignored);
    }
    if (displaced)
        removeDisplacedUnlessFolder(parent, fresh);
}

// An owner change does not stop a rename already under way: the kernel
// checks the sticky rule before it locks the entries it moves, so an
// exchange that passed that check while the folder was still the other
// account's can land after the change. Such a rename holds the parent
// folder's lock from before its check until it lands, and a create in the
// parent takes that lock: once one is done, every such rename has landed.
void awaitRenamesUnderWay(const FolderHandle& parent, const std::string& name, boost::system::error_code& error)
{
    const std::string fresh = freshNameFor(name);
    if (::mkdirat(parent.nativeHandle(), fresh.c_str(), 0700) != 0) {
        fail(error, errno);
        return;
    }
    if (::unlinkat(parent.nativeHandle(), fresh.c_str(), AT_REMOVEDIR) != 0) {
        const boost::system::error_code removal(errno, boost::system::system_category());
        logWarningLine("Could not remove '", parent.path() / fresh, "': ", removal.message());
    }
}

bool standsAt(const FolderHandle& parent, const std::string& name, const struct stat& held)
{
    struct stat named { };
    return lookAt(parent, name, named) && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// One try to give the name back; false where what stood there changed in
// between, so that the name is not root's yet.
bool giveBackOnce(
    const FolderHandle& parent, const std::string& name, const fs::path& path, boost::system::error_code& error)
{
    // The owner and mode go to the folder held open. A link or file found by
    // the open, or nothing, holds no user's content: a new folder takes its place.
    const FolderHandle folder = parent.folder(name, false, error);
    if (error == linkRefused() || error == boost::system::errc::not_a_directory
        || error == boost::system::errc::no_such_file_or_directory) {
        replaceWithNewFolder(parent, name, path, error);
        return true;
    }
    if (error)
        return true;
    struct stat held { };
    if (::fstat(folder.nativeHandle(), &held) != 0 || ::fchownat(folder.nativeHandle(), "", 0, 0, AT_EMPTY_PATH) != 0) {
        fail(error, errno);
        return true;
    }
    // Its owner can move it until it is root's: once moved away it is no
    // longer the shared folder, and gets its owner back. Where the wait for
    // such moves fails, nobody can tell where it stands, so it gets it back too.
    awaitRenamesUnderWay(parent, name, error);
    if (error || !standsAt(parent, name, held)) {
        ::fchownat(folder.nativeHandle(), "", held.st_uid, held.st_gid, AT_EMPTY_PATH);
        return static_cast<bool>(error);
    }
    folder.grantUsersFullAccess({}, path, error);
    return true;
}

} // namespace

void removeTree(const fs::path& path, boost::system::error_code& error)
{
    FolderHandle parent;
    std::string name;
    if (!splitPath(path, parent, name, error)) {
        if (isGone(error))
            error.clear();
        return;
    }
    removeEntry(parent, name, error);
}

void copyRecursive(const fs::path& source, const fs::path& target, boost::system::error_code& error, bool skipExisting)
{
    CopyWalk walk;
    walk.skipExisting = skipExisting;
    copyTree(source, target, walk, error);
}

void mergeTree(const fs::path& source, const fs::path& target, unsigned account,
    const std::function<bool(const fs::path&)>& leftOut, boost::system::error_code& error)
{
    CopyWalk walk { true, account, leftOut, {} };
    copyTree(source, target, walk, error);
    if (walk.passedOver.passedOver > 0) {
        logWarningLine("The merge left ", walk.passedOver.passedOver, " entries where they are, among them '",
            walk.passedOver.firstPassedOver,
            "': another user holds their place, their place is installed code, or the user may not read them or "
            "add them there");
    }
}

void moveTree(const fs::path& source, const fs::path& target, boost::system::error_code& error)
{
    FolderHandle sourceParent;
    std::string sourceName;
    if (!splitPath(source, sourceParent, sourceName, error))
        return;
    // Held until the end, so that no other entry can take its inode number meanwhile.
    struct stat pinned { };
    const int entry = pinEntry(sourceParent, sourceName, pinned);
    if (entry < 0) {
        fail(error, errno);
        return;
    }
    FolderHandle targetParent;
    std::string targetName;
    if (S_ISLNK(pinned.st_mode) && !isTrustedLink(sourceParent.nativeHandle(), pinned))
        error = untrustedLinkRefused();
    else if (splitPath(target, targetParent, targetName, error))
        moveEntry(sourceParent, sourceName, targetParent, targetName, pinned, error);
    ::close(entry);
}

std::string freshNameFor(const std::string& name)
{
    return fs::unique_path("." + name + ".%%%%%%%%%%%%%%%%.new").string();
}

void copyIntoPlace(const fs::path& source, const fs::path& target, boost::system::error_code& error)
{
    FolderHandle sourceParent;
    FolderHandle targetParent;
    std::string sourceName;
    std::string targetName;
    if (splitPath(source, sourceParent, sourceName, error) && splitPath(target, targetParent, targetName, error))
        copyEntryIntoPlace(sourceParent, sourceName, targetParent, targetName, error);
}

void putInPlace(
    const FolderHandle& folder, const std::string& fresh, const std::string& name, boost::system::error_code& error)
{
    if (placeEntry(folder, fresh, folder, name, error))
        removeDisplaced(folder, fresh);
}

void removeTreeIn(const FolderHandle& folder, const std::string& name, boost::system::error_code& error)
{
    removeEntry(folder, name, error);
}

void giveBackToRoot(const fs::path& path, boost::system::error_code& error)
{
    FolderHandle parent;
    std::string name;
    if (!splitPath(path, parent, name, error))
        return;
    for (int attempt = 0; attempt < maximumAttempts; ++attempt) {
        if (giveBackOnce(parent, name, path, error))
            return;
    }
    // Its owner keeps moving its folder away as soon as it is opened: a new
    // folder takes the name in one step, and that folder stays beside it.
    replaceWithNewFolder(parent, name, path, error);
}

void relaxPermissionsRecursive(const fs::path& path, boost::system::error_code& error)
{
    error.clear();
    FolderHandle parent;
    std::string name;
    PassedOver walk;
    if (splitPath(path, parent, name, error))
        relaxEntry(parent, name, true, walk, error);
    if (walk.passedOver > 0) {
        logWarningLine("Permissions of ", walk.passedOver, " entries of other users left as they are, among them '",
            walk.firstPassedOver, "'");
    }
}

} // namespace vld
