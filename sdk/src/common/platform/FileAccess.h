#pragma once
// Applies the access rule (common/system/AccessRule.h) to one file or folder.

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

namespace vld {

// A link is never followed and never changed. Failures land in the error
// code with a warning line in the log; nothing is thrown.
void grantUsersFullAccess(const boost::filesystem::path& path, boost::system::error_code& error);

} // namespace vld
