#pragma once
// Files that change what the program does (an address override, an
// executable to start) are trusted only when nobody else could have put them
// there: owned by root or by us, a regular file, not writable by others.

#include <boost/filesystem/path.hpp>

#include <string>

namespace vld {

// True when trusted; otherwise false with the reason in whyNot.
bool isTrustedFile(const boost::filesystem::path& path, std::wstring& whyNot);

} // namespace vld
