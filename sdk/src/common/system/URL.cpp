/*
 * The scheme test lowercases the whole address first, so "HTTPS:" counts too.
 */
#include "common/system/URL.h"

#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"

namespace vld {

std::string URL::utf8() const
{
    return toUtf8(address);
}

bool URL::isHttps() const
{
    return startsWith(toLower(address), L"https:");
}

} // namespace vld
