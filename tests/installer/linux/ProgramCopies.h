#pragma once
// Copies of the built program for tests that install, serve or start it
// under other names: linked where any copy will do, written anew where the
// copy must carry another version stamp.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

namespace vld::test {

// The file's bytes, read in blocks: programs are large.
std::string programBytes(const boost::filesystem::path& program);

// A second name for the program: a hard link, or a copy where none can be made.
void linkProgram(const boost::filesystem::path& program, const boost::filesystem::path& name);

// The program's bytes with the version of its version note replaced, and
// nothing else changed: what a build of a newer release would be.
std::string programWithVersion(const boost::filesystem::path& program, std::uint32_t version);

// Writes bytes as an executable file (mode 0755).
void writeProgram(const boost::filesystem::path& path, const std::string& bytes);

} // namespace vld::test
