#pragma once
// For tests: a call made just before each folder of a walk is opened, at the
// moment another user's swap of that folder for a link would do most harm.

#include <boost/filesystem/path.hpp>

#include <functional>

namespace vld {

// The path of the folder about to be opened; an empty function removes the hook.
void setFolderOpenHook(std::function<void(const boost::filesystem::path& folder)> hook);

} // namespace vld
