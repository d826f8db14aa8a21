/*
 * Copies the text one character at a time; right after each "?" or "&" it looks for a secret name,
 * copies it, and puts the mask in place of a non-empty value, so "?email=a@b&x=1" becomes
 * "?email=***&x=1".
 */
#include "common/system/UrlMasking.h"

#include <array>
#include <string_view>

namespace vld {

namespace {

constexpr std::array<std::wstring_view, 3> secretParameters = {L"session_id=", L"install_id=", L"email="};
constexpr std::wstring_view mask = L"***";

bool endsValue(wchar_t c)
{
    // A value also ends at whitespace or a quote, so an address quoted inside a log line keeps its
    // closing quote.
    return c == L'&' || c == L'#' || c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'"' || c == L'\'';
}

// Length of the secret parameter name starting at position, 0 when none starts there.
std::size_t secretNameAt(const std::wstring& text, std::size_t position)
{
    for (std::wstring_view name : secretParameters) {
        if (text.compare(position, name.size(), name) == 0)
            return name.size();
    }
    return 0;
}

} // namespace

std::wstring maskUrlCredentials(const std::wstring& text)
{
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        out.push_back(c);
        ++i;
        if (c != L'?' && c != L'&')
            continue;
        const std::size_t nameLength = secretNameAt(text, i);
        if (nameLength == 0)
            continue;
        out.append(text, i, nameLength);
        i += nameLength;
        std::size_t end = i;
        while (end < text.size() && !endsValue(text[end]))
            ++end;
        // An empty value, as in "email=&", stays empty, and the scan goes on from the "&".
        if (end > i)
            out.append(mask);
        i = end;
    }
    return out;
}

} // namespace vld
