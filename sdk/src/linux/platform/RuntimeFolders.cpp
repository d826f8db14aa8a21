#include "common/platform/RuntimeFolders.h"

#include "common/platform/FolderHandle.h"
#include "common/platform/SystemErrorText.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vld {

namespace {

enum class Sharing { Private, Shared };
// Whether a folder that already exists is checked and brought to our mode, or
// left as its owner made it.
enum class Existing { Check, Keep };
// Whether a link at a private folder's name may stand for the folder.
enum class Links { Refuse, FollowTrusted };

constexpr const char* notProtectedMessage = "Folder is not protected";

// The longest socket name the program uses: four 32-bit numbers in decimal,
// their three separators and a two-byte suffix.
constexpr std::size_t longestSocketName = 45;

Error folderError(const char* message, const boost::filesystem::path& folder, const std::wstring& reason)
{
    return Error(fromUtf8(message), { { L"Path", folder.wstring() }, { L"Reason", reason } });
}

// Why another account could have made or could swap what lies at a shared
// folder's place (so that a lock file in it guarantees nothing), or empty
// when only root or we could: ours, or root's and not open to all without
// the sticky bit.
std::wstring unprotectedReason(const struct stat& status)
{
    if (S_ISLNK(status.st_mode))
        return L"it is a link";
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return L"it belongs to another user";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0)
        return L"others may write it and it is not sticky";
    return {};
}

// Whether a link stands at the folder's name that only we or root could have
// placed (the rule by which every folder walk follows links,
// common/platform/FolderHandle.h) and that leads to a folder of ours that
// nobody else may write. A link of another account's is refused even where
// the folder it lies in is ours now: it may have been open to others before
// we narrowed it. The folder linked to is where the user chose to keep it:
// its mode stays the user's.
bool leadsToOwnFolder(const boost::filesystem::path& folder)
{
    struct stat link { };
    if (::lstat(folder.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)
        || (link.st_uid != 0 && link.st_uid != ::geteuid()))
        return false;
    boost::system::error_code error;
    const FolderHandle linked = FolderHandle::open(folder, false, error);
    struct stat status { };
    return !error && ::fstat(linked.nativeHandle(), &status) == 0 && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Result<boost::filesystem::path> ensureFolder(const boost::filesystem::path& folder, Sharing sharing,
    Existing existing = Existing::Check, Links links = Links::Refuse)
{
    const mode_t mode = sharing == Sharing::Private ? 0700 : 01777;
    if (::mkdir(folder.c_str(), mode) != 0) {
        if (errno != EEXIST)
            return folderError("Cannot create folder", folder, lastErrorText());
        if (existing == Existing::Keep)
            return folder;
    }

    // Checked and changed through one descriptor, which cannot be a link.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        const std::wstring openError = lastErrorText();
        if (links == Links::FollowTrusted && leadsToOwnFolder(folder))
            return folder;
        struct stat status { };
        if (sharing == Sharing::Shared && ::lstat(folder.c_str(), &status) == 0) {
            if (const std::wstring reason = unprotectedReason(status); !reason.empty())
                return folderError(notProtectedMessage, folder, reason);
        }
        return folderError("Cannot open folder", folder, openError);
    }
    struct stat status { };
    Result<boost::filesystem::path> result = folder;
    if (::fstat(descriptor, &status) != 0) {
        result = folderError("Cannot open folder", folder, lastErrorText());
    } else if (status.st_uid == ::geteuid()) {
        // mkdir's mode passed through the umask.
        if ((status.st_mode & 07777) != mode && ::fchmod(descriptor, mode) != 0)
            result = folderError("Cannot set folder permissions", folder, lastErrorText());
    } else if (sharing == Sharing::Private) {
        result = folderError("Folder is not ours", folder, L"it belongs to another user");
    } else if (const std::wstring reason = unprotectedReason(status); !reason.empty()) {
        result = folderError(notProtectedMessage, folder, reason);
    }
    ::close(descriptor);
    return result;
}

// The user's cache folder by the XDG rules, which ignore a relative value.
std::optional<boost::filesystem::path> userCacheFolder()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cacheHome && cacheHome[0] == '/')
        return boost::filesystem::path(cacheHome);
    if (home && home[0] == '/')
        return boost::filesystem::path(home) / ".cache";
    return std::nullopt;
}

// Said once per folder, not at every lock and socket.
void reportFallback(const boost::filesystem::path& folder)
{
    static std::mutex mutex;
    static boost::filesystem::path reported;
    std::lock_guard lock(mutex);
    if (folder == reported)
        return;
    reported = folder;
    logInfoLine(L"XDG_RUNTIME_DIR is not set: this user's sockets and locks are in '", folder, L"'");
    if (folder.native().size() + 1 + longestSocketName >= sizeof(sockaddr_un::sun_path))
        logWarningLine(L"The folder '", folder,
            L"' is too long for local socket addresses: pipes cannot be opened; set XDG_RUNTIME_DIR");
}

// <cache>/vostrelind/<name> in the user's cache folder, where no other
// account can make it first, as it could a fixed name in /tmp. "vostrelind"
// and, where links says so, the name itself may be the user's own links to
// folders of the user's.
Result<boost::filesystem::path> privateCacheFolder(
    const char* name, Links links, const wchar_t* missing, const wchar_t* unset)
{
    const std::optional<boost::filesystem::path> cache = userCacheFolder();
    if (!cache)
        return Error(missing, { { L"Reason", unset } });
    g_mkdir_with_parents(cache->c_str(), 0700);
    const auto program = ensureFolder(*cache / "vostrelind", Sharing::Private, Existing::Check, Links::FollowTrusted);
    if (!program)
        return program;
    return ensureFolder(program.value() / name, Sharing::Private, Existing::Check, links);
}

// Whether privateCacheFolder would take what stands at the folder's name as
// it is: a folder of ours, or a link to one that it follows.
bool isExistingOwnFolder(const boost::filesystem::path& folder)
{
    struct stat status { };
    if (::lstat(folder.c_str(), &status) != 0)
        return false;
    return (S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()) || leadsToOwnFolder(folder);
}

// Without XDG_RUNTIME_DIR (a session that su or cron started) the folder lies
// in the user's cache folder.
Result<boost::filesystem::path> fallbackRuntimeFolder()
{
    const auto folder = privateCacheFolder(
        "runtime", Links::Refuse, L"No private runtime folder", L"XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME are unset");
    if (folder)
        reportFallback(folder.value());
    return folder;
}

} // namespace

Result<boost::filesystem::path> privateRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return ensureFolder(boost::filesystem::path(runtime) / "vostrelind", Sharing::Private);
    return fallbackRuntimeFolder();
}

Result<boost::filesystem::path> privateDownloadFolder()
{
    return privateCacheFolder(
        "downloads", Links::FollowTrusted, L"No private download folder", L"XDG_CACHE_HOME and HOME are unset");
}

std::optional<boost::filesystem::path> existingPrivateDownloadFolder()
{
    const std::optional<boost::filesystem::path> cache = userCacheFolder();
    if (!cache)
        return std::nullopt;
    const boost::filesystem::path program = *cache / "vostrelind";
    const boost::filesystem::path folder = program / "downloads";
    if (!isExistingOwnFolder(program) || !isExistingOwnFolder(folder))
        return std::nullopt;
    return folder;
}

Result<boost::filesystem::path> sharedLockFolder()
{
    const char* root = std::getenv("VOSTRELIND_ROOT");
    // A root made for one user or a test often has no "tmp": it is made as the
    // system's own would be, open to all and sticky.
    const auto temporary = ensureFolder(std::string(root ? root : "") + "/tmp", Sharing::Shared, Existing::Keep);
    if (!temporary)
        return temporary;
    return ensureFolder(temporary.value() / "vostrelind-locks", Sharing::Shared);
}

bool isUnprotectedFolder(const Error& error)
{
    return error.getMessage() == fromUtf8(notProtectedMessage);
}

} // namespace vld
