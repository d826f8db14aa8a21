#include "common/system/AccessRule.h"

#include <boost/filesystem/operations.hpp>

#include <array>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// Files directly in the data folder that other users must not be able to
// replace: programs that get started and the address override.
constexpr std::array protectedDataFiles = {"Vostrelind Installer.exe", "vostreLind Installer.exe",
                                           "installer.update", "server.txt"};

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
        return {true, true};
    if (below.empty())
        return {};
    if (*below.begin() == "cache")
        return {true, false};
    const bool directlyInside = ++below.begin() == below.end();
    if (!directlyInside)
        return {};
    for (const char* name : protectedDataFiles) {
        if (below == name)
            return {};
    }
    return {true, false};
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
