#pragma once
// An offline payload: "payload.dat" beside the executable, a zip archive laid
// out like the download cache. Unpacked into the cache, it lets the offline
// data loader serve the catalogue and every package without a network.
//
// The copy of the installer that runs from the data folder never looks for a
// payload of its own. Both functions may be called from any thread.

#include "common/system/PathLayout.h"

namespace vld {

inline constexpr const wchar_t* payloadFileName = L"payload.dat";

// A file (of any kind) at the payload path.
bool hasPayload();
bool hasPayload(const PathLayout& layout);

// Unpacks every file entry into the cache and removes the ".meta" beside each
// unpacked file, so the next online run asks the server again. Throws what
// the unzip throws; entries unpacked before a failure stay.
void deployPayload();
void deployPayload(const PathLayout& layout);

} // namespace vld
