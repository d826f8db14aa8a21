#include "common/platform/FileAccess.h"

#include "common/platform/SystemErrorText.h"
#include "common/system/AccessRule.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"

#include <cerrno>
#include <string>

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

// Everything created later in a shared folder is readable and writable by all.
bool setSharedDefaultAcl(const std::string& folder)
{
    acl_t acl = acl_from_text("u::rwx,g::rwx,o::rwx");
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
    error.clear();
    // The object is pinned without following a link, and every change goes
    // through that handle, so a link swapped in meanwhile is not followed either.
    const int descriptor = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP)
            return;
        failStep(error, errno, "open", path);
        return;
    }
    struct stat status {};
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
    const AccessRule rule = accessRuleFor(path, isFolder, PathLayout::get().dataFolder);
    const std::string handlePath = "/proc/self/fd/" + std::to_string(descriptor);
    if (::chmod(handlePath.c_str(), accessModeFor(rule, isFolder, status.st_mode)) != 0)
        failStep(error, errno, "chmod", path);
    else if (isFolder && rule.inheritToNewFiles && !setSharedDefaultAcl(handlePath))
        failStep(error, errno, "acl_set_file", path);
    ::close(descriptor);
}

} // namespace vld
