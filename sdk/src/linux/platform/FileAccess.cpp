#include "common/platform/FileAccess.h"
#include "linux/platform/FileAccessAt.h"

#include "common/platform/SystemErrorText.h"
#include "common/system/AccessRule.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"

#include <cerrno>
#include <string>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vld {

namespace {

void failStep(boost::system::error_code& error, int code, const char* step, const boost::filesystem::path& path)
{
    error.assign(code, boost::system::system_category());
    logWarningLine(step, " failed on '", path, "': ", systemErrorText(code));
}

enum class DefaultAcl { None, Shared, Other };

DefaultAcl defaultAclOf(const std::string& folder)
{
    acl_t acl = acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT);
    // A file system without access lists holds no default entries to remove.
    if (!acl)
        return errno == ENOTSUP ? DefaultAcl::None : DefaultAcl::Other;
    mode_t mode = 0;
    const DefaultAcl found = acl_entries(acl) == 0                 ? DefaultAcl::None
        : acl_equiv_mode(acl, &mode) == 0 && (mode & 0777) == 0755 ? DefaultAcl::Shared
                                                                   : DefaultAcl::Other;
    acl_free(acl);
    return found;
}

// Everything created later in a shared folder is readable by all and
// writable by its creator alone: with default entries the kernel takes the
// mode from them rather than from the creator's umask, so a program that asks
// for 0666 gets 0644, and no other account can fill the file.
bool setSharedDefaultAcl(const std::string& folder)
{
    acl_t acl = acl_from_text("u::rwx,g::r-x,o::r-x");
    if (!acl)
        return false;
    const bool done = acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, acl) == 0;
    const int code = errno;
    acl_free(acl);
    errno = code;
    return done;
}

} // namespace

void grantUsersFullAccess(const boost::filesystem::path& path, boost::system::error_code& error)
{
    grantUsersFullAccessAs(path, path, error);
}

void grantUsersFullAccessAs(
    const boost::filesystem::path& path, const boost::filesystem::path& finalPath, boost::system::error_code& error)
{
    grantUsersFullAccessAt(AT_FDCWD, path.c_str(), path, finalPath, error);
}

void grantUsersFullAccessAt(int folder, const char* name, const boost::filesystem::path& path,
    const boost::filesystem::path& finalPath, boost::system::error_code& error)
{
    error.clear();
    // The object is pinned without following a link, and every change goes
    // through that handle, so a link swapped in meanwhile is not followed either.
    const int descriptor = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP)
            return;
        failStep(error, errno, "open", path);
        return;
    }
    struct stat status { };
    if (::fstat(descriptor, &status) != 0) {
        failStep(error, errno, "fstat", path);
        ::close(descriptor);
        return;
    }
    if (S_ISLNK(status.st_mode)) {
        ::close(descriptor);
        return;
    }
    const bool isFolder = S_ISDIR(status.st_mode);
    // Where the kernel lets users link to others' files, a second name put in
    // a shared folder would have root's or another user's file opened up. It
    // is passed over, not failed, so that a planted name cannot stop the rest
    // of a tree.
    if (!isFolder && status.st_nlink > 1) {
        logWarningLine("Permissions of '", path, "' left as they are: the file has other names too");
        ::close(descriptor);
        return;
    }
    const AccessRule rule = accessRuleFor(finalPath, isFolder, PathLayout::get().dataFolder);
    const unsigned mode = accessModeFor(rule, isFolder, status.st_mode);
    // What others could write may hold their bytes already: closed now, it
    // would pass for the owner's own. It stays open, and so untrusted, until
    // the program replaces it.
    if ((status.st_mode & ~mode & (S_IWGRP | S_IWOTH)) != 0) {
        logWarningLine("Permissions of '", path, "' left as they are: other users may have written it");
        ::close(descriptor);
        return;
    }
    const std::string handlePath = "/proc/self/fd/" + std::to_string(descriptor);
    // Only the owner may change either, so what already holds is left alone:
    // users sharing a folder that another one made need no rights for it.
    const bool modeHolds = (status.st_mode & 07777) == mode;
    const DefaultAcl wantedAcl = rule.inheritToNewFiles ? DefaultAcl::Shared : DefaultAcl::None;
    const bool aclHolds = !isFolder || defaultAclOf(handlePath) == wantedAcl;
    if (!modeHolds && ::chmod(handlePath.c_str(), mode) != 0)
        failStep(error, errno, "chmod", path);
    else if (!aclHolds && wantedAcl == DefaultAcl::Shared && !setSharedDefaultAcl(handlePath))
        failStep(error, errno, "acl_set_file", path);
    // A folder unpacked into a shared one inherits its default entries, which
    // would open what is later created in it to everyone.
    else if (!aclHolds && wantedAcl == DefaultAcl::None && acl_delete_def_file(handlePath.c_str()) != 0)
        failStep(error, errno, "acl_delete_def_file", path);
    ::close(descriptor);
}

void markModifiedNow(const boost::filesystem::path& path, boost::system::error_code& error)
{
    error.clear();
    if (::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) != 0)
        error.assign(errno, boost::system::system_category());
}

} // namespace vld
