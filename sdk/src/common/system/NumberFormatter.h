#pragma once
// Turns a number into display text: decimals, significant digits, an
// optional kilo or milli prefix and a unit after a narrow no-break space.

#include <cstdint>
#include <string>

namespace vld {

struct NumberFormatter {
    enum Flag : std::uint8_t {
        ForcePlus = 1,
        AdaptiveDecimals = 2,
        Milli = 4,
        Kilo = 8,
        SignificantDigits = 16,
    };

    std::uint8_t flags = 0;
    std::int32_t digits = 0;
    std::wstring unit;

    // Independent of the process locale; a minus is printed as U+2212.
    std::wstring format(float value) const;
};

} // namespace vld
