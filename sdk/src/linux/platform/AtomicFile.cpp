#include "common/platform/AtomicFile.h"

#include "common/platform/FileTrust.h"
#include "common/platform/ProcessInfo.h"
#include "common/platform/SystemErrorText.h"
#include "common/system/AccessRule.h"
#include "common/system/FileOperations.h"
#include "common/system/PathLayout.h"
#include "linux/platform/DescriptorCopy.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace vld {

namespace {

Error failure(const wchar_t* what, const fs::path& path, int code)
{
    return Error(what, { { L"Path", path.wstring() }, { L"Error", systemErrorText(code) } });
}

fs::path temporaryNameBeside(const fs::path& path)
{
    static std::atomic<unsigned> counter { 0 };
    return path.parent_path()
        / (path.filename().string() + ".tmp-" + std::to_string(currentProcessId()) + "-" + std::to_string(++counter));
}

// Moves the finished temporary file over path; removes it on failure, with
// the rename's errno left in code.
Result<> renameOver(const fs::path& temporary, const fs::path& path, int& code)
{
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        code = errno;
        ::unlink(temporary.c_str());
        return failure(L"Could not replace file.", path, code);
    }
    return {};
}

Result<> renameOver(const fs::path& temporary, const fs::path& path)
{
    int code = 0;
    return renameOver(temporary, path, code);
}

// In the sticky data folder only its owner may replace another account's
// state file, which every account must still be able to rewrite. It is
// written through, never created: with fs.protected_regular the kernel
// refuses O_CREAT on another account's file there. Neither a link nor a FIFO
// someone put at the name is written to, or waited on. A reader that comes
// between the truncation and the last write meets a damaged file.
Result<> rewriteInPlace(const fs::path& path, std::string_view bytes)
{
    const FileHandle file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return failure(L"Could not write file.", path, errno);
    struct stat status { };
    if (::fstat(file.nativeHandle(), &status) != 0)
        return failure(L"Could not write file.", path, errno);
    if (!S_ISREG(status.st_mode))
        return failure(L"Could not write file.", path, EINVAL);
    if (::ftruncate(file.nativeHandle(), 0) != 0 || !writeAll(file.nativeHandle(), bytes)
        || ::fsync(file.nativeHandle()) != 0)
        return failure(L"Could not write file.", path, errno);
    return {};
}

// The rename was refused because the file is another account's in a sticky
// folder, not for a cause that a rewrite in place would only hide, such as
// an immutable file.
bool isOthersSharedStateFile(const fs::path& path, int renameError)
{
    return renameError == EPERM && belongsToAnotherAccount(path)
        && accessRuleFor(path, false, PathLayout::get().dataFolder).sharedWrite;
}

} // namespace

Result<> writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    const fs::path temporary = temporaryNameBeside(path);
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return failure(L"Could not create file.", temporary, errno);
    if (!writeAll(file, bytes) || ::fsync(file) != 0) {
        const int code = errno;
        ::close(file);
        ::unlink(temporary.c_str());
        return failure(L"Could not write file.", temporary, code);
    }
    if (::close(file) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return failure(L"Could not write file.", temporary, code);
    }
    relaxPermissionsAs(temporary, path);
    int code = 0;
    Result<> replaced = renameOver(temporary, path, code);
    if (!replaced && isOthersSharedStateFile(path, code))
        return rewriteInPlace(path, bytes);
    return replaced;
}

Result<> copyFileAtomically(const fs::path& source, const fs::path& path, unsigned mode)
{
    const FileHandle input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.isOpen())
        return failure(L"Could not open file.", source, errno);
    return copyFileAtomically(input, path, mode);
}

Result<> copyFileAtomically(const FileHandle& source, const fs::path& path, unsigned mode)
{
    const fs::path temporary = temporaryNameBeside(path);
    const int output = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (output < 0)
        return failure(L"Could not create file.", temporary, errno);
    int code = ::lseek(source.nativeHandle(), 0, SEEK_SET) == 0 ? copyContent(source.nativeHandle(), output) : errno;
    if (code == 0 && (::fchmod(output, static_cast<mode_t>(mode)) != 0 || ::fsync(output) != 0))
        code = errno;
    if (::close(output) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        return failure(L"Could not write file.", temporary, code);
    }
    return renameOver(temporary, path);
}

} // namespace vld
