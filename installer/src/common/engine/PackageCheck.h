#pragma once
// Reads a downloaded package through before anything installed is removed
// for it: a package that turns out damaged must not cost the user the
// version that works, and whether what is installed is that package's already.

#include "common/system/Result.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace vld {

// Opens the archive, trusted for this process's account as the unpacking
// will trust it (common/system/Unzip.h), and reads every file entry whose
// name begins with prefix (all of them for an empty prefix) to its end, which
// is where the sizes and the CRC-32 are checked. A package that holds no
// file under a non-empty prefix fails as well: it would put nothing in place
// of what the install removes.
Result<> checkPackage(const std::wstring& zipPath, const std::wstring& prefix);

// Whether what is installed is exactly the package's files under prefix: the
// entry named prefix itself as the regular file at installed, or the entries
// "prefix/..." as the files of the folder at installed (for an empty prefix
// every entry), with nothing else in it. Each file is opened trusted for this
// process's account and has exactly its entry's bytes. False when anything
// cannot be read.
bool holdsPackageFiles(
    const std::wstring& zipPath, const std::wstring& prefix, const boost::filesystem::path& installed);

} // namespace vld
