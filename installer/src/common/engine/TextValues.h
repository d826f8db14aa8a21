#pragma once
// Values of the installer's JSON files, which keep every scalar as text:
// read the same way whatever the process locale is.

#include <cstdint>
#include <optional>
#include <string>

namespace vld {

// "true", "false", "1" or "0"; nothing else reads as a flag.
std::optional<bool> parseFlagText(const std::string& text);
// Decimal digits only, within range.
std::optional<std::uint32_t> parseUnsignedText(const std::string& text);
// An optional minus sign, then decimal digits, within range.
std::optional<std::int64_t> parseIntegerText(const std::string& text);

} // namespace vld
