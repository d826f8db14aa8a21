#pragma once
// The default ACL that shared folders hand on to what is created in them,
// read and set as the tests of the access rule compare and plant it, and
// the access lists that open a folder to a chosen account.

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <string>

#include <sys/acl.h>

namespace vld::test {

// The default ACL as text, empty when there is none.
inline std::string defaultAclOf(const boost::filesystem::path& path)
{
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_DEFAULT);
    if (!acl)
        return "unreadable";
    char* text = acl_to_text(acl, nullptr);
    std::string result = text ? text : "";
    acl_free(text);
    acl_free(acl);
    return result;
}

inline void setDefaultAcl(const boost::filesystem::path& folder, const char* text)
{
    acl_t acl = acl_from_text(text);
    ASSERT_NE(acl, nullptr);
    EXPECT_EQ(acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, acl), 0) << folder;
    acl_free(acl);
}

// An access list, as an administrator's setfacl would set it.
inline void setAccessAcl(const boost::filesystem::path& path, const char* text)
{
    acl_t acl = acl_from_text(text);
    ASSERT_NE(acl, nullptr);
    EXPECT_EQ(acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl), 0) << path;
    acl_free(acl);
}

// What earlier versions set on every folder: what was created in it was open to all.
inline void setSharedDefaultAcl(const boost::filesystem::path& folder)
{
    setDefaultAcl(folder, "u::rwx,g::rwx,o::rwx");
}

// What a shared folder hands on now: what is created in it is its creator's to write.
inline void setReadOnlyDefaultAcl(const boost::filesystem::path& folder)
{
    setDefaultAcl(folder, "u::rwx,g::r-x,o::r-x");
}

} // namespace vld::test
