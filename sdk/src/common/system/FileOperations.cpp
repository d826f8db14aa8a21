/*
 * Path helpers on boost::filesystem: an existence test that never throws, lexical clean-up, depth
 * counting, relative paths, and permission relaxing that logs rather than fails.
 */
#include "common/system/FileOperations.h"

#include "common/platform/FileAccess.h"
#include "common/system/Log.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace vld {

bool hasFileStatus(const fs::path& path)
{
    // A failed status counts as no file.
    boost::system::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    return type != fs::status_error && type != fs::file_not_found;
}

// Splits at '/' and drops empty and "." elements while keeping "..": "/a//./b/" gives "/a/b" and
// "./x" gives "x".
fs::path plainPath(const fs::path& path)
{
    const std::string& spelled = path.string();
    fs::path plain = spelled.starts_with('/') ? "/" : "";
    std::size_t start = 0;
    while (start <= spelled.size()) {
        std::size_t end = spelled.find('/', start);
        if (end == std::string::npos)
            end = spelled.size();
        const std::string element = spelled.substr(start, end - start);
        if (!element.empty() && element != ".")
            plain /= element;
        start = end + 1;
    }
    return plain;
}

int pathDepth(fs::path path)
{
    int depth = 0;
    // Counts parent steps: "a/b/c" has parents "a/b" and "a", giving 2.
    while (!path.parent_path().empty()) {
        path = path.parent_path();
        ++depth;
    }
    return depth;
}

bool liesBelowTopFolders(const fs::path& path)
{
    return pathDepth(path) > 1;
}

fs::path relativePath(const fs::path& path, const fs::path& base, bool insideOnly)
{
    boost::system::error_code error;
    // When the filesystem query fails the result is empty; with insideOnly, a result that leaves
    // base, e.g. "../y", is empty as well.
    fs::path result = fs::relative(path.lexically_normal(), base.lexically_normal(), error);
    if (error)
        return {};
    if (insideOnly && (result.empty() || *result.begin() == ".."))
        return {};
    return result;
}

void relaxPermissions(const fs::path& path)
{
    relaxPermissionsAs(path, path);
}

void relaxPermissionsAs(const fs::path& path, const fs::path& finalPath)
{
    boost::system::error_code error;
    // A failure only logs a warning, and the caller goes on.
    grantUsersFullAccessAs(path, finalPath, error);
    if (error)
        logWarningLine("Could not set permissions on '", path, "': ", error.message());
}

} // namespace vld
