#include "common/platform/RuntimeFolders.h"

#include "common/platform/SystemErrorText.h"
#include "common/system/Utf8.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vld {

namespace {

enum class Sharing { Private, Shared };
// Whether a folder that already exists is checked and brought to our mode, or
// left as its owner made it.
enum class Existing { Check, Keep };

Error folderError(const char* message, const boost::filesystem::path& folder, const std::wstring& reason)
{
    return Error(fromUtf8(message), { { L"Path", folder.wstring() }, { L"Reason", reason } });
}

Result<boost::filesystem::path> ensureFolder(
    const boost::filesystem::path& folder, Sharing sharing, Existing existing = Existing::Check)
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
    if (descriptor < 0)
        return folderError("Cannot open folder", folder, lastErrorText());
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
    } else if ((status.st_mode & S_ISVTX) == 0) {
        result = folderError("Folder is not protected", folder, L"it is not sticky");
    }
    ::close(descriptor);
    return result;
}

} // namespace

Result<boost::filesystem::path> privateRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return ensureFolder(boost::filesystem::path(runtime) / "vostrelind", Sharing::Private);
    return ensureFolder("/tmp/vostrelind-" + std::to_string(::geteuid()), Sharing::Private);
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

} // namespace vld
