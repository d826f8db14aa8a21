/*
 * Builds the locale once from the environment, then en_US, then the global default locale, logging
 * each failed attempt.
 */
#include "common/system/TextLocale.h"

#include "common/system/Log.h"

#include <stdexcept>

namespace vld {

namespace {

std::locale makeTextLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        logWarning(L"Could not use native environment locale.");
    }
    try {
        return std::locale("en_US");
    } catch (const std::runtime_error&) {
        logWarning(L"Could not use fallback en_US locale.");
    }
    return std::locale();
}

} // namespace

const std::locale& textLocale()
{
    // A function-local static, so it is built only once, even if first calls race.
    static const std::locale locale = makeTextLocale();
    return locale;
}

} // namespace vld
