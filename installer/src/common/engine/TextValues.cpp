/*
 * Parses with std::from_chars, which ignores the locale, and accepts a value only when the whole
 * text is consumed.
 */
#include "common/engine/TextValues.h"

#include <charconv>

namespace vld {

namespace {

template <class Number>
std::optional<Number> parseWhole(const std::string& text)
{
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Rejects empty text, out-of-range values and trailing characters: "12a" stops at 'a', and
    // "4294967296" overflows uint32_t. Leading spaces or a plus sign fail too.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<bool> parseFlagText(const std::string& text)
{
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return std::nullopt;
}

std::optional<std::uint32_t> parseUnsignedText(const std::string& text)
{
    return parseWhole<std::uint32_t>(text);
}

std::optional<std::int64_t> parseIntegerText(const std::string& text)
{
    return parseWhole<std::int64_t>(text);
}

} // namespace vld
