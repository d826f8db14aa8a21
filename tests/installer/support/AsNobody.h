#pragma once
// Removals that fail for lack of rights, as a user meets them: while an
// AsNobody lives the test process acts as "nobody" (its effective user id
// only, so it can return), and root-owned files in a folder that only root
// may write cannot be removed. Needs root; tests skip without it.

#include <boost/filesystem/operations.hpp>

#include <optional>
#include <string>

#include <unistd.h>

namespace vld::test {

inline constexpr uid_t nobodyUserId = 65534;

// The folder tree becomes open to everyone (folders 0777, files 0666), and
// the temporary root searchable, so that "nobody" may change what lies in it.
void openToEveryone(const boost::filesystem::path& folder);

// Root-owned and writable by root alone: "nobody" cannot remove what it holds.
void closeToEveryone(const boost::filesystem::path& folder);

// While an AsAccount lives the test process acts as the account, with its
// effective user and group ids only, so that it can return to the ones it had;
// from an account back to root as well, since the real ids stay root's.
class AsAccount {
public:
    explicit AsAccount(uid_t account);
    AsAccount(const AsAccount&) = delete;
    AsAccount& operator=(const AsAccount&) = delete;
    ~AsAccount();

private:
    uid_t previousUser;
    gid_t previousGroup;
};

// While an OwnCacheFolder lives, XDG_CACHE_HOME names the folder, which the
// account owns then, as a user's cache folder is that user's.
class OwnCacheFolder {
public:
    OwnCacheFolder(const boost::filesystem::path& folder, uid_t account);
    OwnCacheFolder(const OwnCacheFolder&) = delete;
    OwnCacheFolder& operator=(const OwnCacheFolder&) = delete;
    ~OwnCacheFolder();

private:
    std::optional<std::string> previous;
};

class AsNobody {
public:
    AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    ~AsNobody();
};

} // namespace vld::test
