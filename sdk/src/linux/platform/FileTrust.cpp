#include "common/platform/FileTrust.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vld {

bool isTrustedFile(const boost::filesystem::path& path, std::wstring& whyNot)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        whyNot = L"it cannot be read";
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        whyNot = L"it is not a regular file";
        return false;
    }
    if (status.st_uid != 0 && status.st_uid != geteuid()) {
        whyNot = L"it is owned by another user";
        return false;
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        whyNot = L"it is writable by other users";
        return false;
    }
    return true;
}

} // namespace vld
