#pragma once
// The version resource of a Windows executable or library (PE format).

#include "common/system/ByteReader.h"
#include "common/system/VersionInfo.h"

namespace vld {

// The packed product version of the fixed block, and "ProductName" and
// "ProductId" of the string table 040904e4 (US English, Windows Latin-1).
VersionInfo readPeVersionInfo(ByteReader& file);

} // namespace vld
