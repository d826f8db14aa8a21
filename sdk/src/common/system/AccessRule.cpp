#include "common/system/AccessRule.h"

#include <boost/filesystem/operations.hpp>

#include <array>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// The state files directly in the data folder that every process rewrites,
// besides the settings files ("<name>.conf", the configuration among them).
constexpr std::array sharedStateFiles = { "session", "affiliate", "vostreLind.log", "index.json" };

bool isSharedStateFile(const fs::path& name)
{
    if (name.extension() == ".conf")
        return true;
    for (const char* shared : sharedStateFiles) {
        if (name == shared)
            return true;
    }
    return false;
}

// The path's elements below the folder, or false when it does not lie inside it.
bool elementsBelow(const fs::path& path, const fs::path& folder, fs::path& below)
{
    const fs::path normalPath = fs::absolute(path).lexically_normal();
    const fs::path normalFolder = fs::absolute(folder).lexically_normal();
    auto pathElement = normalPath.begin();
    for (const fs::path& element : normalFolder) {
        if (element == ".")
            continue;
        if (pathElement == normalPath.end() || *pathElement != element)
            return false;
        ++pathElement;
    }
    below.clear();
    for (; pathElement != normalPath.end(); ++pathElement) {
        if (*pathElement != ".")
            below /= *pathElement;
    }
    return true;
}

} // namespace

AccessRule accessRuleFor(const fs::path& path, bool isFolder, const fs::path& dataFolder)
{
    fs::path below;
    if (dataFolder.empty() || !elementsBelow(path, dataFolder, below))
        return {};
    if (isFolder)
        return { true, true };
    if (below.empty())
        return {};
    const bool directlyInside = ++below.begin() == below.end();
    if (directlyInside && isSharedStateFile(below))
        return { true, false };
    return {};
}

unsigned accessModeFor(const AccessRule& rule, bool isFolder, unsigned currentMode)
{
    const bool executable = isFolder || (currentMode & 0100) != 0;
    unsigned mode = rule.sharedWrite ? 0666 : 0644;
    if (executable)
        mode |= 0111;
    return mode;
}

} // namespace vld
