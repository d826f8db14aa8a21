/*
 * Command-line helpers: finding options and the bracketed install id, turning the executable's
 * file name into extra words, and packing arguments into the NUL-separated hand-over message and
 * back.
 */
#include "common/app/CommandLine.h"

#include "common/system/PathLayout.h"
#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"

#include <algorithm>

namespace vld {

bool hasArgument(const std::vector<std::wstring>& arguments, const std::wstring& option)
{
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

std::wstring findInstallId(const std::vector<std::wstring>& arguments)
{
    // Searching from the back makes the last match win; the size test needs at least two
    // characters inside, so "[a]" is ignored while "[ab]" yields "ab".
    const auto found = std::find_if(arguments.rbegin(), arguments.rend(), [](const std::wstring& argument) {
        return argument.size() > 3 && argument.front() == L'[' && argument.back() == L']';
    });
    return found == arguments.rend() ? std::wstring() : found->substr(1, found->size() - 2);
}

std::vector<std::wstring> argumentsFromFileName(const std::wstring& executablePath)
{
    // Only "/" separates folders here.
    const std::size_t slash = executablePath.find_last_of(L'/');
    std::wstring stem = slash == std::wstring::npos ? executablePath : executablePath.substr(slash + 1);
    const std::size_t dot = stem.find_last_of(L'.');
    if (dot != std::wstring::npos)
        stem.erase(dot);
    // E.g. "/dl/Setup [ab12] (ref).bin" gives the stem "Setup [ab12] (ref)" and the words "Setup",
    // "[ab12]" and "(ref)".
    return split(stem, L' ', false, true);
}

std::vector<std::wstring> argumentsFromFileName()
{
    return argumentsFromFileName(PathLayout::get().executablePath);
}

std::wstring quotedArgumentList(const std::vector<std::wstring>& arguments)
{
    std::wstring text = L"[";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            text += L", ";
        // Quotation marks inside an argument are not escaped.
        text += L'"' + arguments[i] + L'"';
    }
    return text + L"]";
}

std::string formatHandOverMessage(const std::vector<std::wstring>& arguments)
{
    // E.g. {"a", "--quiet"} becomes "a", U+0000, "--quiet"; an argument that itself holds U+0000
    // would come back split in two.
    return toUtf8(join(arguments, std::wstring(1, L'\0')));
}

std::vector<std::wstring> parseHandOverMessage(const std::string& message)
{
    return split(fromUtf8(message), L'\0', false, false);
}

} // namespace vld
