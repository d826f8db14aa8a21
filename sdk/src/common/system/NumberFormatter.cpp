/*
 * Formats a float by finding its decimal exponent e, optionally rescaling it by kilo or milli,
 * then choosing the decimals and a count of trailing zeros to drop or add. std::to_chars produces
 * locale-free text, to which the plus sign and the unit are then added, and a minus sign becomes
 * U+2212.
 */
#include "common/system/NumberFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vld {

std::wstring NumberFormatter::format(float value) const
{
    const int d = std::max(digits, 0);
    float x = value;
    // Zero keeps -10 and counts as a small value: Milli applies, and adaptive decimals reach their
    // maximum of 4.
    int e = -10;
    if (!std::isfinite(x))
        e = 0;
    else if (x != 0)
        e = static_cast<int>(std::floor(std::log10(std::fabs(x))));

    std::wstring prefix;
    if ((flags & Kilo) && e >= 3) {
        x = static_cast<float>(static_cast<double>(x) * 0.001);
        e -= 3;
        prefix = L"k";
    } else if ((flags & Milli) && e < 0) {
        x = x * 1000.0f;
        e += 3;
        prefix = L"m";
    }

    int decimals = 0;
    int zeroAdjustment = 0;
    if (flags & SignificantDigits) {
        // These decimals keep d significant digits. With d 3 and 12.5 (e 1) that is 1, and it is
        // never more than d-1.
        const int significant = std::min(d - 1, std::max(0, d - 1 - e));
        if (flags & AdaptiveDecimals) {
            // 4 decimals below 10, then one fewer per power of ten, and none from 10000.
            // zeroAdjustment trims or pads the text to the wanted count.
            decimals = std::clamp(4 - e, 0, 4);
            zeroAdjustment = significant - decimals;
        } else {
            if (x != 0 && std::isfinite(x)) {
                const double magnitude = std::floor(std::log10(std::fabs(static_cast<double>(x))));
                // Rounds to d significant digits: 1234.5 with d 3 gives q 10, and the result is
                // 1230.
                const double q = std::pow(10.0, magnitude - d + 1);
                x = static_cast<float>(std::round(static_cast<double>(x) / q) * q);
            }
            decimals = significant;
        }
    } else if (flags & AdaptiveDecimals) {
        decimals = std::clamp(4 - e, 0, 4);
        zeroAdjustment = d - decimals;
    } else {
        decimals = d;
    }

    char buffer[100];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(x), std::chars_format::fixed,
                      std::max(decimals, 0));
    if (error != std::errc())
        return {};
    std::wstring text(buffer, end);

    // When negative, up to that many trailing zeros are dropped, then a bare point. When positive,
    // zeros are appended, after a point if the text has no decimals.
    if (zeroAdjustment < 0) {
        for (int i = 0; i < -zeroAdjustment && !text.empty() && text.back() == L'0'; ++i)
            text.pop_back();
        if (!text.empty() && text.back() == L'.')
            text.pop_back();
    } else if (zeroAdjustment > 0) {
        if (decimals == 0)
            text += L'.';
        text.append(static_cast<std::size_t>(zeroAdjustment), L'0');
    }
    if ((flags & ForcePlus) && x >= 0)
        text.insert(text.begin(), L'+');
    if (!prefix.empty() || !unit.empty())
        text += L'\u202F' + prefix + unit;
    if (!text.empty() && text.front() == L'-')
        text.front() = L'\u2212';
    return text;
}

} // namespace vld
