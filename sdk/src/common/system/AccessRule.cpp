#include "common/system/AccessRule.h"

#include <boost/filesystem/operations.hpp>

#include <array>
#include <iterator>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// The state files directly in the data folder that every process rewrites,
// besides the settings files ("<name>.conf", the configuration among them).
constexpr std::array sharedStateFiles = { "session", "affiliate", "vostreLind.log", "index.json" };

// The folders directly in the data folder that the program fills itself,
// with content that is no code; every other folder there comes from a package.
constexpr std::array sharedFolders = { "cache", "banks", "presets" };

bool isListed(const fs::path& name, const auto& names)
{
    for (const char* listed : names) {
        if (name == listed)
            return true;
    }
    return false;
}

bool isSharedStateFile(const fs::path& name)
{
    return name.extension() == ".conf" || isListed(name, sharedStateFiles);
}

// Folders that every account writes in: the downloads make theirs anywhere in
// "cache", the program makes a product's presets folder and "presets/user"
// directly in "presets". Deeper folders, and those in "banks", are unpacked
// from packages.
bool isSharedFolder(const fs::path& below)
{
    if (below.empty() || below == "dependencies")
        return true;
    const fs::path first = *below.begin();
    if (!isListed(first, sharedFolders))
        return false;
    const auto depth = std::distance(below.begin(), below.end());
    return first == "cache" || depth == 1 || (first == "presets" && depth == 2);
}

AccessRule folderRule(const fs::path& below)
{
    if (isSharedFolder(below))
        return { true, true, true };
    return {};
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

const std::vector<std::string>& sharedFoldersOfTheDataFolder()
{
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> names(sharedFolders.begin(), sharedFolders.end());
        // After "presets", which it lies in: made with it, it is whoever made
        // the data folder's, and so no user's who happened to save first.
        names.emplace_back("presets/user");
        names.emplace_back("dependencies");
        return names;
    }();
    return folders;
}

AccessRule accessRuleFor(const fs::path& path, bool isFolder, const fs::path& dataFolder)
{
    fs::path below;
    if (dataFolder.empty() || !elementsBelow(path, dataFolder, below))
        return {};
    if (isFolder)
        return folderRule(below);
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
    if (rule.ownerOnlyRemoval)
        mode |= 01000;
    return mode;
}

} // namespace vld
