#include "common/platform/FileHandle.h"

#include <ext/stdio_filebuf.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace vld {

namespace {

// Owns a descriptor of its own: the handle's stays open for the next reader.
class DescriptorStream : public std::istream {
public:
    explicit DescriptorStream(int descriptor)
        : std::istream(nullptr)
        , buffer(descriptor, std::ios::in | std::ios::binary)
    {
        rdbuf(&buffer);
        if (!buffer.is_open())
            setstate(std::ios::failbit);
    }

private:
    __gnu_cxx::stdio_filebuf<char> buffer;
};

} // namespace

FileHandle::FileHandle(int openDescriptor)
    : descriptor(openDescriptor)
{
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1))
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = std::exchange(other.descriptor, -1);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

FileHandle FileHandle::ownExecutable()
{
    return FileHandle(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
}

std::unique_ptr<std::istream> FileHandle::read() const
{
    // A duplicate shares the file position, which the stream sets for itself.
    const int duplicate = descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate >= 0)
        ::lseek(duplicate, 0, SEEK_SET);
    return std::make_unique<DescriptorStream>(duplicate);
}

} // namespace vld
