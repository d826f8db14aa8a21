#pragma once
// Paths are UTF-8 bytes on disk and wide text inside the program.

#include <boost/filesystem/path.hpp>

#include <string>

namespace vld {

// Makes Boost.Filesystem convert between the two as UTF-8 whatever the
// process locale says. Called once at start-up, before any path is built.
void imbueUtf8Paths();

// The path as text to show or log. Unlike path::wstring it never throws: a
// name on disk that is not UTF-8 shows U+FFFD for its stray bytes. The text
// may name another file, so files are always reached through the path itself.
std::wstring pathText(const boost::filesystem::path& path);

} // namespace vld
