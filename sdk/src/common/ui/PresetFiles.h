#pragma once
// Writes dragged presets out as files, so that a drop target receives them
// as ordinary files: every reader opens its own copy of the bytes and reads
// at its own pace.
//
// Main thread only.

#include "common/system/Ptr.h"
#include "common/system/Result.h"
#include "common/ui/StreamPreset.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace vld {

// The file names of the presets of one drag, in their order. Each is the
// preset's own name with path separators replaced, never "." or "..", and at
// most the file system's 255 bytes (the end of the name, which holds the
// extension, is kept); where an earlier preset took that name already, the
// name with " (2)", " (3)"... before its extension.
std::vector<boost::filesystem::path> presetFileNames(const std::vector<std::wstring>& names);

// Starts the transfers that have not started; true once every preset's data
// is ready or one transfer has failed, when writing them waits no more.
bool presetTransfersSettled(const std::vector<ptr<socialapi::StreamPreset>>& presets);

// Writes all getSize() bytes of each settled preset to its file in the
// folder, under the names of presetFileNames. A failed or short transfer
// fails the whole set and leaves none of its files behind.
Result<std::vector<boost::filesystem::path>> writePresetFiles(
    const std::vector<ptr<socialapi::StreamPreset>>& presets, const boost::filesystem::path& folder);

} // namespace vld
