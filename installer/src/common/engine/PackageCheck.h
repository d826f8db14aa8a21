#pragma once
// Reads a downloaded package through before anything installed is removed
// for it: a package that turns out damaged must not cost the user the
// version that works.

#include "common/system/Result.h"

#include <string>

namespace vld {

// Opens the archive, trusted for this process's account as the unpacking
// will trust it (common/system/Unzip.h), and reads every file entry whose
// name begins with prefix (all of them for an empty prefix) to its end, which
// is where the sizes and the CRC-32 are checked.
Result<> checkPackage(const std::wstring& zipPath, const std::wstring& prefix);

} // namespace vld
