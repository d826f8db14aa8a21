/*
 * Wraps an owned C file in an ostream through a streambuf with no buffer of its own, which hands
 * each character or block to the C library. close flushes and closes the file once and turns any
 * write or close failure into badbit.
 */
#include "common/system/CFileOutputStream.h"

namespace vld {

CFileOutputStream::CFileOutputStream(std::FILE* file)
    : std::ostream(nullptr)
{
    buffer.file = file;
    rdbuf(&buffer);
}

CFileOutputStream::~CFileOutputStream()
{
    close();
}

bool CFileOutputStream::close()
{
    if (!buffer.file)
        return false;
    // Checked before fclose, because a short write or a full disk may show up only on the flush or
    // in the file's error flag.
    const bool written = std::fflush(buffer.file) == 0 && !std::ferror(buffer.file);
    const bool closed = std::fclose(buffer.file) == 0;
    buffer.file = nullptr;
    if (!written || !closed)
        setstate(std::ios::badbit);
    return !fail();
}

CFileOutputStream::Buffer::int_type CFileOutputStream::Buffer::overflow(int_type character)
{
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);
    if (!file || std::fputc(character, file) == EOF)
        return traits_type::eof();
    return character;
}

std::streamsize CFileOutputStream::Buffer::xsputn(const char_type* bytes, std::streamsize count)
{
    if (!file)
        return 0;
    return static_cast<std::streamsize>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), file));
}

int CFileOutputStream::Buffer::sync()
{
    return file && std::fflush(file) == 0 ? 0 : -1;
}

} // namespace vld
