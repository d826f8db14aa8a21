/*
 * Reads and writes whole files as raw bytes through standard streams, creating missing parent
 * folders before a write.
 */
#include "support/FileContent.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <iterator>

namespace vld::test {

void writeFile(const boost::filesystem::path& path, const std::string& content)
{
    boost::filesystem::create_directories(path.parent_path());
    // The temporary stream writes and closes at the end of the statement. trunc drops the old
    // content, and binary keeps the bytes untranslated.
    std::ofstream(path.string(), std::ios::binary | std::ios::trunc) << content;
}

std::string readFile(const boost::filesystem::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    // A file that cannot be opened yields no characters, so the result is empty.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace vld::test
