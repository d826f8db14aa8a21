#pragma once
// A folder held open, so that what is done in it stays in it while other
// users rename and replace the folders around it.
//
// A path is opened from "/" one element at a time, as the kernel reads it
// (common/system/FileOperations.h plainPath). A link is followed only where
// it lies in a folder that no user but root and this process's own user may
// change (no group or other write bit, whatever the group, and no access list
// entry that grants write to another), so that one of them put it there; in a
// folder that everyone may write but only an entry's owner may rename
// (sticky, as /tmp), a link is followed when it is this user's, or the folder
// owner's where that owner is root or this user (the kernel follows any
// folder owner's link there, but another user who owns the folder may have
// put anything in it). Any other
// link where a folder is expected (every folder of the shared data folder is
// writable by all) is refused with "A link stands where a folder was
// expected", never followed. Below a handle no link is ever followed: every
// name given to it is one element inside it.

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <cstdio>
#include <string>

namespace vld {

class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle();

    // The folder at an absolute path; with create, the missing folders are
    // made on the way (as create_directories makes them), each with the access
    // rule (common/system/AccessRule.h) of its place.
    static FolderHandle open(const boost::filesystem::path& path, bool create, boost::system::error_code& error);

    // The folder of that name in this one, made when missing and create is
    // set, with the access rule of its place.
    FolderHandle folder(const std::string& name, bool create, boost::system::error_code& error) const;

    // A folder made anew under the name, never one that is there already nor
    // a link; only the owner may use it until the access rule is applied.
    FolderHandle newFolder(const std::string& name, boost::system::error_code& error) const;
    // A regular file made anew under the name, never one that is there already
    // nor a link; only the owner may use it until the access rule is applied.
    std::FILE* createFile(const std::string& name, bool executable, boost::system::error_code& error) const;
    void createLink(const std::string& linkTarget, const std::string& name, boost::system::error_code& error) const;
    // Replaces what is at to, as rename does.
    void rename(const std::string& from, const std::string& to, boost::system::error_code& error) const;
    // A file or link; nothing there is no failure.
    void removeFile(const std::string& name, boost::system::error_code& error) const;

    // The access rule of finalPath (common/system/AccessRule.h) applied to the
    // entry of that name, or with an empty name to this folder; a link is left alone.
    void grantUsersFullAccess(
        const std::string& name, const boost::filesystem::path& finalPath, boost::system::error_code& error) const;

    bool isOpen() const { return descriptor >= 0; }
    // The path it was opened by, for messages and the access rule.
    const boost::filesystem::path& path() const { return folderPath; }
    // An O_PATH descriptor of the folder, for the platform's own use.
    int nativeHandle() const { return descriptor; }

private:
    FolderHandle(int descriptor, boost::filesystem::path path);

    int descriptor = -1;
    boost::filesystem::path folderPath;
};

} // namespace vld
