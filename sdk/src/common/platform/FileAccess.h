#pragma once
// Applies the access rule (common/system/AccessRule.h) to one file or folder.

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

namespace vld {

// A link is never followed and never changed; a file with more than one name
// is left as it is, with a warning line. Failures land in the error
// code with a warning line in the log; nothing is thrown.
// Changes nothing that already holds, so it needs no ownership then. Write
// for group and others is only ever given, never taken: an entry that others
// may write is left as it is, with a warning line, as they may have filled
// it already (it is replaced, not closed). Everything the program makes is
// made for its owner alone first, so the rule opens it to its final mode.
void grantUsersFullAccess(const boost::filesystem::path& path, boost::system::error_code& error);
// The rule of finalPath applied to path: for a file written under a temporary
// name that will be renamed to finalPath.
void grantUsersFullAccessAs(
    const boost::filesystem::path& path, const boost::filesystem::path& finalPath, boost::system::error_code& error);

// Stamps the file with the current time. Unlike setting a chosen time, this is
// allowed to anyone who may write the file, not only to its owner.
void markModifiedNow(const boost::filesystem::path& path, boost::system::error_code& error);

} // namespace vld
