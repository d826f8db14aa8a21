#pragma once
// The names in a folder held open (common/platform/FolderHandle.h), for the
// walks that go through a tree one handle at a time.

#include "common/platform/FolderHandle.h"

#include <boost/system/error_code.hpp>

#include <string>
#include <vector>

namespace vld {

// Read at once, "." and ".." left out, so that changes made meanwhile cannot
// upset the listing; what was read so far, with the error, when reading fails.
std::vector<std::string> namesIn(const FolderHandle& folder, boost::system::error_code& error);

} // namespace vld
