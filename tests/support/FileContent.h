#pragma once
// Whole-file reads and writes for test fixtures, as raw bytes.

#include <boost/filesystem/path.hpp>

#include <string>

namespace vld::test {

// Creates the parent folders; replaces an existing file.
void writeFile(const boost::filesystem::path& path, const std::string& content);
// Empty when the file cannot be read.
std::string readFile(const boost::filesystem::path& path);

} // namespace vld::test
