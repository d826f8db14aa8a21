#pragma once
// A file held open for reading, so that what is read from it, copied from it
// or started from it is the one file that was opened (and checked), whatever
// is renamed over its path afterwards.

#include <istream>
#include <memory>

namespace vld {

class FileHandle {
public:
    FileHandle() = default;
    // Takes over an open descriptor, such as openTrustedFile's; -1 holds no file.
    explicit FileHandle(int descriptor);
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    // The running program's own file.
    static FileHandle ownExecutable();

    bool isOpen() const { return descriptor >= 0; }
    // The descriptor, for the platform's own use.
    int nativeHandle() const { return descriptor; }
    // The content from its start, on a stream of its own; a failed stream without a file.
    std::unique_ptr<std::istream> read() const;

private:
    int descriptor = -1;
};

} // namespace vld
