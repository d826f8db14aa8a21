/*
 * Checks and encodes catalogue names for use as path elements and server paths.
 */
#include "common/engine/CatalogueNames.h"

#include "common/system/Utf8.h"

namespace vld {

bool isPlainPathElement(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    // The length 3 keeps the NUL in the set; the literal alone would end at it.
    return name.find_first_of(std::wstring(L"/\\\0", 3)) == std::wstring::npos;
}

std::wstring packageServerPath(const std::wstring& package)
{
    static const char* const hexDigits = "0123456789ABCDEF";
    std::wstring path = L"files/releases/";
    // Each UTF-8 byte outside the unreserved set is percent-encoded, e.g. a space becomes %20 and
    // "é" (bytes C3 A9) becomes %C3%A9.
    for (const unsigned char byte : toUtf8(package)) {
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            path += static_cast<wchar_t>(byte);
        } else {
            path += L'%';
            path += static_cast<wchar_t>(hexDigits[byte >> 4]);
            path += static_cast<wchar_t>(hexDigits[byte & 0x0F]);
        }
    }
    return path;
}

} // namespace vld
