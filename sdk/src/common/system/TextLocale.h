#pragma once
// The process's text locale: character classes, case mapping and collation.
// Made on first use from the user's environment, with fallbacks.

#include <locale>

namespace vld {

const std::locale& textLocale();

} // namespace vld
