#include "common/platform/AtomicFile.h"

#include "common/platform/ProcessInfo.h"
#include "common/platform/SystemErrorText.h"
#include "common/system/FileOperations.h"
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

// Moves the finished temporary file over path; removes it on failure.
Result<> renameOver(const fs::path& temporary, const fs::path& path)
{
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return failure(L"Could not replace file.", path, code);
    }
    return {};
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
    return renameOver(temporary, path);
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
