/*
 * Quotes an argument only when it is empty or holds a blank or a quote. Backward slashes are
 * doubled where they come before a quote or the closing quote, and kept as they are elsewhere.
 */
#include "common/system/CommandLineQuoting.h"

namespace vld {

std::wstring quoteCommandLineArgument(const std::wstring& argument)
{
    if (argument.empty())
        return L"\"\"";
    if (argument.find_first_of(L"\t\n\v \"") == std::wstring::npos)
        return argument;

    std::wstring quoted = L"\"";
    std::size_t at = 0;
    while (at < argument.size()) {
        std::size_t slashes = 0;
        while (at + slashes < argument.size() && argument[at + slashes] == L'\\')
            ++slashes;
        const std::size_t next = at + slashes;
        if (next == argument.size()) {
            // The closing quote must not be escaped by the argument's own backward slashes.
            quoted.append(slashes * 2, L'\\');
            break;
        }
        // Slashes before a quote are doubled, and one more escapes the quote. For example, a
        // backslash followed by a quote becomes three backslashes and a quote: the pair reads back
        // as one backslash, and the third escapes the quote.
        if (argument[next] == L'"')
            quoted.append(slashes * 2 + 1, L'\\');
        else
            quoted.append(slashes, L'\\');
        quoted.push_back(argument[next]);
        at = next + 1;
    }
    quoted.push_back(L'"');
    return quoted;
}

std::wstring joinCommandLineArguments(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line.push_back(L' ');
        line += quoteCommandLineArgument(arguments[i]);
    }
    return line;
}

} // namespace vld
