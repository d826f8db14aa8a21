/*
 * Decides whether accounts other than root may write in a folder, first from its mode bits and
 * then from its POSIX access list read through libacl.
 */
#include "linux/platform/OthersMayWrite.h"

#include <cerrno>
#include <string>

#include <acl/libacl.h>
#include <sys/acl.h>

namespace vld {

namespace {

bool grantsWrite(acl_entry_t entry)
{
    acl_permset_t permissions = nullptr;
    // A permission set that cannot be read counts as granting write.
    return acl_get_permset(entry, &permissions) != 0 || acl_get_perm(permissions, ACL_WRITE) != 0;
}

// The named user or group of the entry is someone other than root.
bool namesAnotherThanRoot(acl_entry_t entry, acl_tag_t tag)
{
    void* qualifier = acl_get_qualifier(entry);
    // A qualifier that cannot be read counts as naming someone other than root.
    if (!qualifier)
        return true;
    const bool another = tag == ACL_USER ? *static_cast<uid_t*>(qualifier) != 0 : *static_cast<gid_t*>(qualifier) != 0;
    acl_free(qualifier);
    return another;
}

bool accessListGrantsWrite(int descriptor)
{
    // The access list of an O_PATH descriptor is read through its name in /proc.
    const std::string handlePath = "/proc/self/fd/" + std::to_string(descriptor);
    acl_t acl = acl_get_file(handlePath.c_str(), ACL_TYPE_ACCESS);
    // A file system without access lists (ENOTSUP) adds nothing beyond the mode bits; any other
    // failure counts as a grant.
    if (!acl)
        return errno != ENOTSUP;
    bool grants = false;
    acl_entry_t entry = nullptr;
    int found = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry);
    while (found == 1 && !grants) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) != 0)
            grants = true;
        else if (tag == ACL_USER || tag == ACL_GROUP)
            grants = grantsWrite(entry) && namesAnotherThanRoot(entry, tag);
        found = acl_get_entry(acl, ACL_NEXT_ENTRY, &entry);
    }
    acl_free(acl);
    // found is negative when stepping through the entries failed, which also counts as a grant.
    return grants || found < 0;
}

} // namespace

bool othersMayWrite(int descriptor, const struct stat& status)
{
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 || accessListGrantsWrite(descriptor);
}

} // namespace vld
