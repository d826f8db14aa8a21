#include "common/platform/FileTrust.h"

#include "common/platform/FileHandle.h"
#include "common/platform/FolderHandle.h"
#include "common/system/FileOperations.h"
#include "common/system/Utf8.h"
#include "linux/platform/DescriptorCopy.h"
#include "linux/platform/FolderListing.h"
#include "linux/platform/LinkTarget.h"
#include "linux/platform/OthersMayWrite.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace vld {

namespace {

int refuse(int descriptor, std::wstring& whyNot, std::wstring reason)
{
    if (descriptor >= 0)
        ::close(descriptor);
    whyNot = std::move(reason);
    return -1;
}

// Why not only root and the account can change the entry, or empty when
// only they can: a sticky folder of theirs counts, as nobody else may rename
// or remove what they put in it.
std::wstring whyOthersMayChange(const struct stat& status, unsigned account)
{
    if (S_ISLNK(status.st_mode))
        return L"it is a link";
    if (status.st_uid != 0 && status.st_uid != account)
        return L"it is owned by another user";
    const bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky)
        return L"it is writable by other users";
    return {};
}

// Inside installed code a folder that others may add to is as bad as one
// they may change: its sticky bit counts for nothing there.
std::wstring whyOthersMayChangeInside(const struct stat& status, unsigned account)
{
    std::wstring reason = whyOthersMayChange(status, account);
    if (reason.empty() && S_ISDIR(status.st_mode) && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        reason = L"it is writable by other users";
    return reason;
}

// A folder held open with the names it held when it was listed, those not
// looked at yet last.
struct PendingFolder {
    FolderHandle folder;
    std::vector<std::string> names;
};

// The folder's names read and the folder put last on the list; false when
// it cannot be read.
bool listFolder(std::vector<PendingFolder>& pending, FolderHandle folder)
{
    boost::system::error_code error;
    std::vector<std::string> names = namesIn(folder, error);
    if (error)
        return false;
    pending.push_back({ std::move(folder), std::move(names) });
    return true;
}

// Every entry below top, depth first. The folders on the way down are kept
// on a list of their own rather than on the call stack, so no nesting can
// exhaust it; one that cannot be opened or read fails the check.
std::optional<fs::path> firstUntrustedBelow(FolderHandle top, std::wstring& whyNot)
{
    const fs::path topPath = top.path();
    std::vector<PendingFolder> pending;
    if (!listFolder(pending, std::move(top))) {
        whyNot = L"it cannot be read";
        return topPath;
    }
    while (!pending.empty()) {
        PendingFolder& current = pending.back();
        if (current.names.empty()) {
            pending.pop_back();
            continue;
        }
        const std::string name = std::move(current.names.back());
        current.names.pop_back();
        const fs::path entry = current.folder.path() / name;
        struct stat status { };
        if (::fstatat(current.folder.nativeHandle(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            whyNot = L"it cannot be read";
            return entry;
        }
        if (S_ISLNK(status.st_mode))
            continue;
        if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
            whyNot = L"it is neither a file nor a folder";
            return entry;
        }
        whyNot = whyOthersMayChangeInside(status, currentAccount());
        if (!whyNot.empty())
            return entry;
        if (!S_ISDIR(status.st_mode))
            continue;
        // Opened without following a link: a folder swapped for one meanwhile is refused.
        boost::system::error_code error;
        FolderHandle folder = current.folder.folder(name, false, error);
        if (error || !listFolder(pending, std::move(folder))) {
            whyNot = L"it cannot be read";
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace

unsigned currentAccount()
{
    return ::geteuid();
}

int openTrustedFile(const fs::path& path, unsigned account, std::wstring& whyNot)
{
    boost::system::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error || !absolute.has_filename())
        return refuse(-1, whyNot, L"it cannot be read");
    const FolderHandle folder = FolderHandle::open(absolute.parent_path(), false, error);
    if (error)
        return refuse(-1, whyNot, L"its folder cannot be opened: " + fromUtf8(error.message()));
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int descriptor
        = ::openat(folder.nativeHandle(), absolute.filename().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return refuse(-1, whyNot, errno == ELOOP ? L"it is not a regular file" : L"it cannot be read");
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        return refuse(descriptor, whyNot, L"it cannot be read");
    if (!S_ISREG(status.st_mode))
        return refuse(descriptor, whyNot, L"it is not a regular file");
    if (std::wstring reason = whyOthersMayChange(status, account); !reason.empty())
        return refuse(descriptor, whyNot, std::move(reason));
    // Reads of a regular file never wait, but later users of the descriptor expect a blocking one.
    ::fcntl(descriptor, F_SETFL, O_RDONLY);
    return descriptor;
}

bool isTrustedFile(const fs::path& path, std::wstring& whyNot)
{
    const int descriptor = openTrustedFile(path, currentAccount(), whyNot);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

std::optional<fs::path> realPathOfTrustedFile(const fs::path& path, unsigned account)
{
    std::wstring whyNot;
    const int descriptor = openTrustedFile(path, account, whyNot);
    if (descriptor < 0)
        return std::nullopt;
    const std::optional<std::string> real
        = readLinkTarget(AT_FDCWD, ("/proc/self/fd/" + std::to_string(descriptor)).c_str());
    ::close(descriptor);
    if (!real || !real->starts_with('/'))
        return std::nullopt;
    return fs::path(*real);
}

std::optional<TrustedContent> readTrustedFile(const fs::path& path, unsigned account, std::wstring& whyNot)
{
    const int descriptor = openTrustedFile(path, account, whyNot);
    if (descriptor < 0)
        return std::nullopt;
    TrustedContent content;
    struct stat status { };
    const bool read = ::fstat(descriptor, &status) == 0 && readAll(descriptor, content.bytes);
    ::close(descriptor);
    if (!read) {
        whyNot = L"it cannot be read";
        return std::nullopt;
    }
    content.modified = status.st_mtim.tv_sec;
    return content;
}

std::optional<fs::path> firstUntrustedEntry(const fs::path& base, const fs::path& path, std::wstring& whyNot)
{
    boost::system::error_code error;
    FolderHandle folder = FolderHandle::open(base, false, error);
    struct stat status { };
    if (error || ::fstat(folder.nativeHandle(), &status) != 0) {
        whyNot = L"it cannot be opened";
        return base;
    }
    whyNot = whyOthersMayChange(status, currentAccount());
    if (!whyNot.empty())
        return base;
    const fs::path below = path.lexically_relative(base);
    for (auto element = below.begin(); element != below.end(); ++element) {
        const std::string name = element->string();
        const fs::path entry = folder.path() / name;
        if (::fstatat(folder.nativeHandle(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            whyNot = L"it cannot be read";
            return entry;
        }
        whyNot = whyOthersMayChange(status, currentAccount());
        if (!whyNot.empty())
            return entry;
        if (std::next(element) != below.end()) {
            folder = folder.folder(name, false, error);
            if (error) {
                whyNot = L"it cannot be opened";
                return entry;
            }
        }
    }
    return std::nullopt;
}

std::optional<fs::path> firstUntrustedEntryInTree(const fs::path& base, const fs::path& path, std::wstring& whyNot)
{
    if (std::optional<fs::path> untrusted = firstUntrustedEntry(base, path, whyNot))
        return untrusted;
    boost::system::error_code error;
    FolderHandle top = FolderHandle::open(path, false, error);
    if (error == boost::system::errc::not_a_directory)
        return std::nullopt;
    struct stat status { };
    if (error || ::fstat(top.nativeHandle(), &status) != 0) {
        whyNot = L"it cannot be opened";
        return path;
    }
    // Checked again on the descriptor the walk goes on from.
    whyNot = whyOthersMayChangeInside(status, currentAccount());
    if (!whyNot.empty())
        return path;
    return firstUntrustedBelow(std::move(top), whyNot);
}

std::optional<unsigned> ownerOf(const fs::path& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status.st_uid;
}

std::optional<unsigned> ownerOf(const FolderHandle& folder)
{
    struct stat status { };
    if (::fstat(folder.nativeHandle(), &status) != 0)
        return std::nullopt;
    return status.st_uid;
}

bool belongsToAnotherAccount(const fs::path& path)
{
    const std::optional<unsigned> owner = ownerOf(path);
    return owner && *owner != currentAccount();
}

bool belongsToAnotherUser(const fs::path& path)
{
    const std::optional<unsigned> owner = ownerOf(path);
    return owner && *owner != 0 && *owner != currentAccount();
}

bool belongsToThisUser(const fs::path& path)
{
    const unsigned account = currentAccount();
    return account != 0 && ownerOf(path) == account;
}

bool mayPutInPlace(const fs::path& spelled)
{
    const uid_t account = ::geteuid();
    if (account == 0)
        return true;
    const fs::path path = plainPath(spelled);
    fs::path folder = path.parent_path();
    struct stat folderStatus { };
    while (::stat(folder.c_str(), &folderStatus) != 0) {
        if (errno != ENOENT || !folder.has_parent_path() || folder == folder.parent_path())
            return false;
        folder = folder.parent_path();
    }
    if (!S_ISDIR(folderStatus.st_mode) || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    // The folder is still to be made, and nothing can stand in it yet.
    if (folder != path.parent_path())
        return true;
    struct stat entry { };
    if (::lstat(path.c_str(), &entry) != 0)
        return errno == ENOENT;
    return (folderStatus.st_mode & S_ISVTX) == 0 || entry.st_uid == account || folderStatus.st_uid == account;
}

namespace {

bool isRootsFolder(const FolderHandle& folder, struct stat& status)
{
    return ::fstat(folder.nativeHandle(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == 0;
}

} // namespace

// Walked one folder handle at a time from "/", following no link, so that
// each folder is judged as the kernel finds it, whatever spelling the path has.
bool isRootsPlace(const fs::path& folder)
{
    const fs::path plain = plainPath(folder);
    if (!plain.is_absolute())
        return false;
    boost::system::error_code error;
    FolderHandle current = FolderHandle::open("/", false, error);
    struct stat status { };
    if (error || !isRootsFolder(current, status))
        return false;
    for (const fs::path& element : plain.relative_path()) {
        // Where a ".." leads depends on links no lexical form shows.
        if (element == "..")
            return false;
        // A link or a file there refuses the open.
        FolderHandle next = current.folder(element.string(), false, error);
        if (error == boost::system::errc::no_such_file_or_directory)
            break;
        if (error)
            return false;
        // Only a sticky folder may be open to others on the way: they cannot move root's folder out of it.
        if (othersMayWrite(current.nativeHandle(), status) && (status.st_mode & S_ISVTX) == 0)
            return false;
        current = std::move(next);
        if (!isRootsFolder(current, status))
            return false;
    }
    return !othersMayWrite(current.nativeHandle(), status);
}

bool holdsOpenFile(const FolderHandle& folder, const std::string& name, std::FILE* file)
{
    struct stat held { };
    struct stat named { };
    return file && ::fstat(::fileno(file), &held) == 0
        && ::fstatat(folder.nativeHandle(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool holdsOpenFile(const fs::path& path, const FileHandle& file)
{
    struct stat held { };
    struct stat named { };
    return file.isOpen() && ::fstat(file.nativeHandle(), &held) == 0 && ::lstat(path.c_str(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace vld
