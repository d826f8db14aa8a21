#include "common/platform/FolderHandle.h"

#include "common/system/AccessRule.h"
#include "common/system/FileOperations.h"
#include "common/system/PathLayout.h"
#include "linux/platform/FileAccessAt.h"
#include "linux/platform/FolderWalkSeam.h"
#include "linux/platform/LinkTarget.h"
#include "linux/platform/LinkTrust.h"
#include "linux/platform/OthersMayWrite.h"

#include <cerrno>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// As many links as the kernel follows in one path.
constexpr int maximumLinks = 40;

std::function<void(const fs::path&)>& folderOpenHook()
{
    static std::function<void(const fs::path&)> hook;
    return hook;
}

enum LinkErrorCode { folderExpected = ELOOP, untrustedLink };

class LinkRefusedCategory : public boost::system::error_category {
public:
    const char* name() const noexcept override { return "vld.link"; }
    std::string message(int code) const override
    {
        return code == untrustedLink ? "A link that another user could have placed is neither moved nor copied"
                                     : "A link stands where a folder was expected";
    }
    // Callers that only look for a loop of links see one.
    boost::system::error_condition default_error_condition(int) const noexcept override
    {
        return { ELOOP, boost::system::generic_category() };
    }
};

const LinkRefusedCategory& linkCategory()
{
    static const LinkRefusedCategory category;
    return category;
}

void fail(boost::system::error_code& error, int code)
{
    error.assign(code, boost::system::system_category());
}

// The folders that every account writes in, made in the data folder while
// it is still its maker's alone: once it is open to all, another account
// could take their names first.
void makeSharedFoldersIn(int parent, const std::string& name, const fs::path& path, const fs::path& rulePath)
{
    const int dataFolder = ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dataFolder < 0)
        return;
    for (const std::string& shared : sharedFoldersOfTheDataFolder()) {
        if (::mkdirat(dataFolder, shared.c_str(), 0700) != 0)
            continue;
        boost::system::error_code logged;
        grantUsersFullAccessAt(dataFolder, shared.c_str(), path / shared, rulePath / shared, logged);
    }
    ::close(dataFolder);
}

// Made for its owner alone, so that nobody else can put anything in it
// before it has the access rule of rulePath (the folder's inherited default
// entries would open it to everyone, or it must not be shared at all). A
// failure to apply the rule has been logged and leaves it closed.
bool makeFolder(int folder, const std::string& name, const fs::path& path, const fs::path& rulePath)
{
    if (::mkdirat(folder, name.c_str(), 0700) != 0)
        return errno == EEXIST;
    boost::system::error_code logged;
    if (rulePath.lexically_normal() == fs::path(PathLayout::get().dataFolder).lexically_normal())
        makeSharedFoldersIn(folder, name, path, rulePath);
    grantUsersFullAccessAt(folder, name.c_str(), path, rulePath, logged);
    return true;
}

// The entry itself, a link included, pinned by an O_PATH descriptor; -1 with
// errno when missing. With create a missing folder is made first.
int openEntry(int folder, const std::string& name, const fs::path& path, const fs::path& rulePath, bool create,
    struct stat& status)
{
    if (const auto& hook = folderOpenHook())
        hook(path);
    for (;;) {
        const int descriptor = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
            if (errno != ENOENT || !create || !makeFolder(folder, name, path, rulePath))
                return -1;
            continue;
        }
        if (::fstat(descriptor, &status) != 0) {
            const int code = errno;
            ::close(descriptor);
            errno = code;
            return -1;
        }
        return descriptor;
    }
}

// The elements as the kernel reads them, whatever root name the path
// library sees in a leading "//".
void pushElements(std::deque<std::string>& elements, const fs::path& path)
{
    std::vector<std::string> front;
    for (const fs::path& element : plainPath(path).relative_path())
        front.push_back(element.string());
    elements.insert(elements.begin(), front.begin(), front.end());
}

} // namespace

boost::system::error_code linkRefused()
{
    return { folderExpected, linkCategory() };
}

boost::system::error_code untrustedLinkRefused()
{
    return { untrustedLink, linkCategory() };
}

// The kernel protects a link in a sticky folder from everyone but its owner
// and the folder's owner; the latter counts only as root or this user.
bool isTrustedLink(int folder, const struct stat& link)
{
    struct stat status { };
    if (::fstat(folder, &status) != 0)
        return false;
    const bool ownOrRoot = status.st_uid == 0 || status.st_uid == ::geteuid();
    if (ownOrRoot && !othersMayWrite(folder, status))
        return true;
    return (status.st_mode & S_ISVTX) != 0
        && (link.st_uid == ::geteuid() || (ownOrRoot && link.st_uid == status.st_uid));
}

void setFolderOpenHook(std::function<void(const fs::path&)> hook)
{
    folderOpenHook() = std::move(hook);
}

FolderHandle::FolderHandle(int handle, fs::path path)
    : descriptor(handle)
    , folderPath(std::move(path))
{
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1))
    , folderPath(std::move(other.folderPath))
{
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = std::exchange(other.descriptor, -1);
        folderPath = std::move(other.folderPath);
    }
    return *this;
}

FolderHandle::~FolderHandle()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

FolderHandle FolderHandle::open(const fs::path& path, bool create, boost::system::error_code& error)
{
    error.clear();
    if (!path.string().starts_with('/')) {
        fail(error, EINVAL);
        return {};
    }
    // The folders walked so far, "/" first, so that ".." in a link's target goes back one.
    std::vector<FolderHandle> trail;
    trail.push_back(FolderHandle(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "/"));
    std::deque<std::string> elements;
    pushElements(elements, path);
    // A link's elements go in front, so the caller's are always the last ones.
    // A folder made on the way gets the rule of the path as the caller spelled
    // it, which is how the rule knows the data folder, wherever links lead.
    std::size_t callerElements = elements.size();
    fs::path spelled = "/";
    int links = 0;
    while (!elements.empty()) {
        const bool fromCaller = elements.size() == callerElements;
        const std::string name = std::move(elements.front());
        elements.pop_front();
        if (fromCaller) {
            --callerElements;
            spelled /= name;
        }
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            if (trail.size() > 1)
                trail.pop_back();
            continue;
        }
        const FolderHandle& current = trail.back();
        const fs::path entryPath = current.folderPath / name;
        struct stat status { };
        const fs::path& rulePath = fromCaller ? spelled : entryPath;
        const int opened = openEntry(current.descriptor, name, entryPath, rulePath, create, status);
        if (opened < 0) {
            fail(error, errno);
            return {};
        }
        FolderHandle entry(opened, entryPath);
        if (S_ISLNK(status.st_mode)) {
            if (!isTrustedLink(current.descriptor, status)) {
                error = linkRefused();
                return {};
            }
            if (++links > maximumLinks) {
                fail(error, ELOOP);
                return {};
            }
            const std::optional<std::string> target = readLinkTarget(entry.descriptor, "");
            if (!target) {
                fail(error, errno);
                return {};
            }
            if (target->starts_with('/'))
                trail.resize(1);
            pushElements(elements, *target);
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            fail(error, ENOTDIR);
            return {};
        }
        trail.push_back(std::move(entry));
    }
    // Messages name the folder as the caller did, whatever links led to it.
    FolderHandle result = std::move(trail.back());
    result.folderPath = path;
    return result;
}

FolderHandle FolderHandle::folder(const std::string& name, bool create, boost::system::error_code& error) const
{
    error.clear();
    struct stat status { };
    const fs::path entryPath = folderPath / name;
    const int opened = openEntry(descriptor, name, entryPath, entryPath, create, status);
    if (opened < 0) {
        fail(error, errno);
        return {};
    }
    FolderHandle entry(opened, entryPath);
    if (S_ISLNK(status.st_mode))
        error = linkRefused();
    else if (!S_ISDIR(status.st_mode))
        fail(error, ENOTDIR);
    else
        return entry;
    return {};
}

FolderHandle FolderHandle::newFolder(const std::string& name, boost::system::error_code& error) const
{
    error.clear();
    if (::mkdirat(descriptor, name.c_str(), 0700) != 0) {
        fail(error, errno);
        return {};
    }
    return folder(name, false, error);
}

std::FILE* FolderHandle::createFile(const std::string& name, bool executable, boost::system::error_code& error) const
{
    error.clear();
    const mode_t mode = executable ? 0700 : 0600;
    const int file = ::openat(descriptor, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (file < 0) {
        fail(error, errno);
        return nullptr;
    }
    // The folder's default access list may have widened the mode asked for.
    if (::fchmod(file, mode) != 0) {
        fail(error, errno);
        ::close(file);
        ::unlinkat(descriptor, name.c_str(), 0);
        return nullptr;
    }
    std::FILE* stream = ::fdopen(file, "wb");
    if (!stream) {
        fail(error, errno);
        ::close(file);
        ::unlinkat(descriptor, name.c_str(), 0);
    }
    return stream;
}

void FolderHandle::createLink(
    const std::string& linkTarget, const std::string& name, boost::system::error_code& error) const
{
    error.clear();
    if (::symlinkat(linkTarget.c_str(), descriptor, name.c_str()) != 0)
        fail(error, errno);
}

void FolderHandle::rename(const std::string& from, const std::string& to, boost::system::error_code& error) const
{
    error.clear();
    if (::renameat(descriptor, from.c_str(), descriptor, to.c_str()) != 0)
        fail(error, errno);
}

void FolderHandle::removeFile(const std::string& name, boost::system::error_code& error) const
{
    error.clear();
    if (::unlinkat(descriptor, name.c_str(), 0) != 0 && errno != ENOENT)
        fail(error, errno);
}

void FolderHandle::grantUsersFullAccess(
    const std::string& name, const fs::path& finalPath, boost::system::error_code& error) const
{
    const std::string entry = name.empty() ? "." : name;
    grantUsersFullAccessAt(descriptor, entry.c_str(), name.empty() ? folderPath : folderPath / name, finalPath, error);
}

} // namespace vld
