/*
 * Builds Error values: each constructor records the source location, an optional "Message" entry
 * and context entries. Every context entry goes through masked, so a "URL" value loses its
 * credentials. The cause chain is owned through unique_ptr, so copying an error deep-copies every
 * level. toString walks the chain from this level down to the deepest cause, and shortSourcePath
 * trims each level's compiled-in path.
 */
#include "common/system/Error.h"

#include "common/system/UrlMasking.h"
#include "common/system/Utf8.h"

#include <sstream>

namespace vld {

namespace {

const std::wstring messageKey = L"Message";

// Addresses end up in logs and support reports: never keep credentials in them.
ErrorEntry masked(ErrorEntry entry)
{
    if (entry.first == L"URL")
        entry.second = maskUrlCredentials(entry.second);
    return entry;
}

std::size_t findLast(const std::string& path, const std::string& pattern)
{
    if (pattern.size() > path.size())
        return std::string::npos;
    return path.rfind(pattern);
}

} // namespace

Error::Error(std::source_location location)
{
    setLocation(location);
}

Error::Error(std::wstring message, std::source_location location)
{
    entries.emplace_back(messageKey, std::move(message));
    setLocation(location);
}

Error::Error(std::wstring message, ErrorContext context, std::source_location location)
{
    entries.reserve(context.size() + 1);
    entries.emplace_back(messageKey, std::move(message));
    for (auto& entry : context)
        entries.push_back(masked(std::move(entry)));
    setLocation(location);
}

Error::Error(ErrorContext context, std::source_location location)
{
    entries.reserve(context.size());
    for (auto& entry : context)
        entries.push_back(masked(std::move(entry)));
    setLocation(location);
}

// The cause is copied recursively, one make_unique per level, so the copy owns its whole chain
// apart from the original.
Error::Error(const Error& other)
    : entries(other.entries)
    , cause(other.cause ? std::make_unique<Error>(*other.cause) : nullptr)
    , line(other.line)
    , column(other.column)
    , file(other.file)
    , function(other.function)
{
}

// The copy is built before anything is assigned, so a throwing copy leaves this error unchanged.
Error& Error::operator=(const Error& other)
{
    if (this != &other) {
        Error copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Error::setLocation(const std::source_location& location)
{
    line = location.line();
    column = location.column();
    file = location.file_name();
    function = location.function_name();
}

void Error::addEntry(std::wstring key, std::wstring value)
{
    // Entries added later are masked too, so a "URL" entry never keeps credentials whichever way
    // it arrives.
    entries.push_back(masked({std::move(key), std::move(value)}));
}

// Returns the first "Message" entry when several exist.
std::wstring Error::getMessage() const
{
    for (const auto& [key, value] : entries) {
        if (key == messageKey)
            return value;
    }
    return {};
}

void Error::setCause(const Error& newCause)
{
    // Replaces any earlier cause with a deep copy of newCause and its chain.
    cause = std::make_unique<Error>(newCause);
}

Error& Error::withCause(const Error& newCause) &
{
    setCause(newCause);
    return *this;
}

Error&& Error::withCause(const Error& newCause) &&
{
    setCause(newCause);
    return std::move(*this);
}

std::wstring Error::toString() const
{
    std::wostringstream out;
    // Levels are separated by a newline; message entries print unindented, other entries as
    // indented "key: value" lines.
    for (const Error* level = this; level; level = level->cause.get()) {
        if (level != this)
            out << L'\n';
        out << L"[ " << fromUtf8(shortSourcePath(level->file)) << L':' << level->line << L" ]\n";
        for (const auto& [key, value] : level->entries) {
            if (key == messageKey)
                out << value << L'\n';
            else
                out << L"  " << key << L": " << value << L'\n';
        }
    }
    return out.str();
}

std::string shortSourcePath(const std::string& path)
{
    std::size_t found = std::string::npos;
    // The patterns are tried in order and the first one found wins. Example:
    // "/home/a/proj/src/x.cpp" finds "/src/" at 12, the '/' before it is at 7, giving
    // "proj/src/x.cpp".
    for (const char* pattern : {"/src/", "\\src\\", "/generated/", "\\generated\\"}) {
        found = findLast(path, pattern);
        if (found != std::string::npos)
            break;
    }
    // A pattern at the very start has no folder before it, so the path is kept whole.
    if (found == std::string::npos || found == 0)
        return path;
    std::size_t separator = path.rfind('/', found - 1);
    // Backslashes are searched only when no '/' precedes the match.
    if (separator == std::string::npos)
        separator = path.rfind('\\', found - 1);
    if (separator == std::string::npos || separator == 0)
        return path;
    return path.substr(separator + 1);
}

} // namespace vld
