/*
 * Switches the test process's effective ids and file modes so that tests can meet removals refused
 * for lack of rights, and undoes each switch in a destructor. openToEveryone and closeToEveryone
 * set folder modes directly. AsAccount, OwnCacheFolder and AsNobody each change state when built
 * and put it back when destroyed. When restoring the ids fails, the destructors abort the process
 * rather than let the run go on under the wrong ids.
 */
#include "installer/support/AsNobody.h"

#include "support/TemporaryRoot.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

namespace vld::test {

void openToEveryone(const fs::path& folder)
{
    fs::permissions(
        processRoot().path(), fs::owner_all | fs::group_read | fs::group_exe | fs::others_read | fs::others_exe);
    fs::permissions(folder, fs::all_all);
    for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
        const bool isFolder = fs::is_directory(entry->symlink_status());
        // Links are skipped because setting permissions on a link follows it and would change the
        // file it points to.
        if (!fs::is_symlink(entry->symlink_status()))
            fs::permissions(entry->path(), isFolder ? fs::all_all : fs::perms(0666));
    }
}

void closeToEveryone(const fs::path& folder)
{
    fs::permissions(folder, fs::perms(0755));
}

namespace {

// Only root's effective id may change the group, so the group changes while it is root's.
bool become(uid_t user, gid_t group)
{
    if (::geteuid() == 0)
        return ::setegid(group) == 0 && ::seteuid(user) == 0;
    // When not root, the user id goes back first, so that the group changes under root's id.
    return ::seteuid(user) == 0 && ::setegid(group) == 0;
}

} // namespace

AsAccount::AsAccount(uid_t account)
    : previousUser(::geteuid())
    , previousGroup(::getegid())
{
    if (!become(account, account))
        throw std::runtime_error("cannot act as account " + std::to_string(account));
}

AsAccount::~AsAccount()
{
    if (!become(previousUser, previousGroup))
        std::abort();
}

OwnCacheFolder::OwnCacheFolder(const fs::path& folder, uid_t account)
{
    fs::create_directories(folder);
    if (::chown(folder.c_str(), account, account) != 0)
        throw std::runtime_error("cannot give " + folder.string() + " to account " + std::to_string(account));
    // Whether the variable was set at all is kept, so that the destructor can unset it rather than
    // leave it set to a value.
    if (const char* current = std::getenv("XDG_CACHE_HOME"))
        previous = current;
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
}

OwnCacheFolder::~OwnCacheFolder()
{
    if (previous)
        ::setenv("XDG_CACHE_HOME", previous->c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

AsNobody::AsNobody()
{
    // Only the effective user id changes, so the destructor can return to 0; this needs a process
    // that is root.
    if (::seteuid(nobodyUserId) != 0)
        throw std::runtime_error("cannot act as nobody");
}

AsNobody::~AsNobody()
{
    if (::seteuid(0) != 0)
        std::abort();
}

} // namespace vld::test
