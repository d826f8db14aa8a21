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

#include <functional>
#include <string>
#include <vector>

namespace vld {

// The file name a preset is written under: its own name with path
// separators replaced, never "." or "..", and at most the file system's 255
// bytes (the end of the name, which holds the extension, is kept).
boost::filesystem::path presetFileName(const std::wstring& name);

// Starts the preset's transfer when needed, calls wait until the data is
// ready or the transfer failed, and writes all getSize() bytes to the file
// in the folder. A failed or short transfer leaves no file behind.
Result<boost::filesystem::path> writePresetFile(
    socialapi::StreamPreset& preset, const boost::filesystem::path& folder, const std::function<void()>& wait);

} // namespace vld
