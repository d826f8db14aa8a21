/*
 * Percent-encodes text for query values byte by byte over its UTF-8 form.
 */
#include "common/account/UrlEscape.h"

#include "common/system/Utf8.h"

#include <string_view>

namespace vld {

namespace {

bool keptAsIs(unsigned char byte)
{
    constexpr std::string_view keptPunctuation = "!()*-._~";
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
        || keptPunctuation.find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

std::wstring urlEscape(const std::wstring& text)
{
    constexpr const wchar_t* hexDigits = L"0123456789abcdef";
    std::wstring escaped;
    // Encoding to UTF-8 first turns one non-ASCII character into several escaped bytes, e.g. "é"
    // becomes "%c3%a9".
    for (const char c : toUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptAsIs(byte)) {
            escaped.push_back(static_cast<wchar_t>(byte));
        } else {
            escaped.push_back(L'%');
            // High nibble then low nibble: a space, byte 0x20, becomes "%20".
            escaped.push_back(hexDigits[byte >> 4]);
            escaped.push_back(hexDigits[byte & 0x0F]);
        }
    }
    return escaped;
}

} // namespace vld
