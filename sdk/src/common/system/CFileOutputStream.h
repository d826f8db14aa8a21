#pragma once
// An output stream into a C file that it owns: for files that must be made
// in a way file streams cannot (exclusively, never through a link) and are
// still filled through a stream.

#include <cstdio>
#include <ostream>
#include <streambuf>

namespace vld {

class CFileOutputStream : public std::ostream {
public:
    explicit CFileOutputStream(std::FILE* file);
    CFileOutputStream(const CFileOutputStream&) = delete;
    CFileOutputStream& operator=(const CFileOutputStream&) = delete;
    ~CFileOutputStream() override;

    // Null once closed.
    std::FILE* handle() const { return buffer.file; }
    // False when any write failed; a full disk shows here at the latest.
    bool close();

private:
    struct Buffer : std::streambuf {
        int_type overflow(int_type character) override;
        std::streamsize xsputn(const char_type* bytes, std::streamsize count) override;
        int sync() override;

        std::FILE* file = nullptr;
    };

    Buffer buffer;
};

} // namespace vld
