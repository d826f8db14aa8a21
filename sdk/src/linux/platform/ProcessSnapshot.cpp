/*
 * Lists running processes by scanning /proc for numeric entries, reading each one's comm name and
 * sorting the result by id. It also walks one process's maps file and hands each distinct mapped
 * file's base name to a visitor until the visitor returns true. mappedPath pulls the path out of a
 * maps line, and visitProcessModules uses it to drop pseudo-mappings and repeated pieces.
 */
#include "common/platform/ProcessSnapshot.h"

#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>

#include <dirent.h>

namespace vld {

namespace {

// Accepts only a name that is entirely a positive decimal number: ".", "self", "12a" and "0" all
// give nullopt.
std::optional<std::int32_t> processIdOf(const char* entryName)
{
    std::int32_t processId = 0;
    const char* end = entryName + std::char_traits<char>::length(entryName);
    const auto [rest, error] = std::from_chars(entryName, end, processId);
    if (error != std::errc() || rest != end || processId <= 0)
        return std::nullopt;
    return processId;
}

// For example processFile(42, "comm") gives "/proc/42/comm".
std::string processFile(std::int32_t processId, const char* name)
{
    return "/proc/" + std::to_string(processId) + "/" + name;
}

// The path is the sixth field of a line; the kernel marks a file replaced since it was mapped.
std::string mappedPath(const std::string& line)
{
    // Each pass skips one field and the run of spaces after it; a line with fewer than six fields
    // gives an empty path.
    std::size_t position = 0;
    for (int field = 0; field < 5; ++field) {
        position = line.find(' ', position);
        if (position == std::string::npos)
            return {};
        position = line.find_first_not_of(' ', position);
        if (position == std::string::npos)
            return {};
    }
    std::string path = line.substr(position);
    const std::string replaced = " (deleted)";
    if (endsWith(path, replaced))
        path.resize(path.size() - replaced.size());
    // Pseudo names such as "[heap]" or "[vdso]" do not start with '/', so they are dropped here.
    return path.empty() || path.front() != '/' ? std::string() : path;
}

} // namespace

std::optional<std::vector<ProcessSnapshotEntry>> snapshotProcesses()
{
    // closedir runs on every return path.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("/proc"), &::closedir);
    if (!folder)
        return std::nullopt;
    std::vector<ProcessSnapshotEntry> processes;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::optional<std::int32_t> processId = processIdOf(entry->d_name);
        if (!processId)
            continue;
        // A process that exits between readdir and this open yields no line and is skipped;
        // getline drops the trailing newline.
        std::ifstream comm(processFile(*processId, "comm"));
        std::string name;
        if (!std::getline(comm, name))
            continue;
        processes.push_back({ *processId, fromUtf8(name) });
    }
    // readdir returns entries in no set order; sorting gives ascending ids.
    std::sort(processes.begin(), processes.end(),
        [](const ProcessSnapshotEntry& a, const ProcessSnapshotEntry& b) { return a.processId < b.processId; });
    return processes;
}

// Returns false only when no first line can be read, and true whether the visitor stopped the walk
// or the list ran out.
bool visitProcessModules(std::int32_t processId, const std::function<bool(const std::wstring& moduleName)>& visit)
{
    std::ifstream maps(processFile(processId, "maps"));
    std::string line;
    // An unreadable file opens but yields no line: a process maps at least its own executable.
    if (!std::getline(maps, line))
        return false;
    std::string previous;
    do {
        std::string path = mappedPath(line);
        // A module is mapped in several pieces, one after another.
        if (path.empty() || path == previous)
            continue;
        previous = path;
        // The path always starts with '/', so rfind finds it; "/usr/lib/libc.so.6" gives
        // "libc.so.6".
        if (visit(fromUtf8(path.substr(path.rfind('/') + 1))))
            return true;
    } while (std::getline(maps, line));
    return true;
}

} // namespace vld
