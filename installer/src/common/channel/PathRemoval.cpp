/*
 * Removes a path either through the command client's delete command or, when the path's native
 * bytes do not match its UTF-8 text, directly in this process under the same depth limits.
 */
#include "common/channel/PathRemoval.h"

#include "common/channel/CommandClient.h"
#include "common/channel/CommandTask.h"
#include "common/platform/TreeOperations.h"
#include "common/system/FileOperations.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/Utf8.h"


namespace fs = boost::filesystem;

namespace vld {

namespace {

std::optional<Error> removeHere(const fs::path& path)
{
    // The same limits as the delete command: never near the root.
    const fs::path normal = path.lexically_normal();
    // Relative paths, paths that normalization would change (such as ones holding '.' or '..'),
    // and paths at pathDepth two or less are refused before anything is touched.
    if (!path.is_absolute() || normal != path || pathDepth(normal) <= 2)
        return Error(L"Cannot remove '" + pathText(path) + L"'.");
    boost::system::error_code error;
    removeTree(path, error);
    if (!error)
        return std::nullopt;
    return Error(L"Could not delete '" + pathText(path) + L"': " + fromUtf8(error.message()));
}

} // namespace

std::optional<Error> removePath(CommandClient& commandClient, const fs::path& path)
{
    const std::wstring text = pathText(path);
    // A mismatch means the name on disk is not plain UTF-8, so only a local removal reaches the
    // right entry.
    if (toUtf8(text) != path.native())
        return removeHere(path);
    const ptr<CommandTask> task = commandClient.remove(text);
    task->runToCompletion();
    if (task->getState() == TaskState::Succeeded)
        return std::nullopt;
    return task->getError();
}

} // namespace vld
