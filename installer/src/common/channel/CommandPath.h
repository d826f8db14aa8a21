#pragma once
// The paths a file command may work on, checked alike in the installer, in
// root's client and before an install fetches anything for a folder.

#include <boost/filesystem/path.hpp>

#include <string>

namespace vld {

// The path a command works on, as the kernel reads it (plainPath in
// common/system/FileOperations.h): absolute, and without "..", which the
// kernel resolves after following links, so that no lexical form of such a
// path can be trusted to say where it ends up. False with the message that
// names the path otherwise.
bool commandPath(const std::wstring& token, boost::filesystem::path& clean, std::wstring& message);

} // namespace vld
