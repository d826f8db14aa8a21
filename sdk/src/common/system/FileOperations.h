#pragma once
// Operations on paths: depth, relative paths and the access rule applied to
// what the program writes (common/platform/TreeOperations.h for whole trees).

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

namespace vld {

// Whether something has a file status at the path (links followed), asked
// without raising: a status that cannot be read counts as absent.
bool hasFileStatus(const boost::filesystem::path& path);

// The path as the kernel reads it: a leading "//" is "/", and "." elements
// and doubled or trailing separators are nothing. ".." is kept: only a walk
// that knows where links led can tell which folder it names. Every check of
// a path and every walk along it takes this spelling, so that a check can
// never judge another folder than the one written in.
boost::filesystem::path plainPath(const boost::filesystem::path& path);

// How many times the parent can be taken before the path becomes empty: "/" is 1, "/usr" 2.
int pathDepth(boost::filesystem::path path);

// The guard of every command that changes files: "/" and "/usr" are refused,
// "/usr/lib" is the shallowest path accepted. For a normal path without "..".
bool liesBelowTopFolders(const boost::filesystem::path& path);

// Path relative to base; with insideOnly, empty when the path is not below the base.
// Empty on any failure.
boost::filesystem::path relativePath(
    const boost::filesystem::path& path, const boost::filesystem::path& base, bool insideOnly);

// grantUsersFullAccess whose failure is only logged.
void relaxPermissions(const boost::filesystem::path& path);
// The same with the rule of finalPath, for a file that will be renamed to it.
void relaxPermissionsAs(const boost::filesystem::path& path, const boost::filesystem::path& finalPath);

} // namespace vld
