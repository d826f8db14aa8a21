/*
 * Parses a Content-Range value of the form "bytes start-end/total" and compares it with what the
 * output already holds. Unless the total is "*", it must parse and must match any length an
 * earlier full reply announced. Start and end must both parse, and the reply must not begin after
 * the received byte count. The result gives how many leading reply bytes to skip.
 */
#include "common/system/ContentRange.h"

#include "common/system/TextHelpers.h"

#include <charconv>
#include <optional>

namespace vld {

namespace {

// Leading blanks skipped, reading stops at the first character that is not a
// digit; no digits or a value out of range gives nothing.
std::optional<std::int64_t> readNumber(const std::wstring& text)
{
    std::size_t position = 0;
    while (position < text.size() && (text[position] == L' ' || text[position] == L'\t'))
        ++position;
    std::string digits;
    while (position < text.size() && text[position] >= L'0' && text[position] <= L'9')
        digits += static_cast<char>(text[position++]);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A run of digits too long for 64 bits fails here as out of range instead of wrapping.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

Result<ContentRangeCheck> checkContentRange(const std::wstring& value, std::int64_t received,
                                            std::int64_t knownLength)
{
    const std::wstring trimmed = trim(value);
    if (trimmed.empty())
        return Error(L"Got empty Content-Range");
    if (!startsWith(trimmed, L"bytes"))
        return Error(L"Could not parse unit in Content-Range '" + trimmed + L"'");
    // The unit and the one character after it.
    const std::wstring rest = trimmed.size() > 6 ? trimmed.substr(6) : std::wstring();
    const std::size_t slash = rest.find(L'/');
    if (slash == std::wstring::npos)
        return Error(L"Could not find size in Content-Range '" + rest + L"'");
    const std::wstring range = rest.substr(0, slash);
    const std::wstring totalText = rest.substr(slash + 1);

    ContentRangeCheck check;
    if (totalText != L"*") {
        const auto total = readNumber(totalText);
        if (!total)
            return Error(L"Could not parse size in Content-Range '" + rest + L"'");
        if (knownLength > 0 && *total != knownLength)
            return Error(L"Mismatching content size in Content-Range (" + std::to_wstring(knownLength) + L"/" +
                         std::to_wstring(*total) + L")");
        check.total = *total;
    }

    const std::size_t dash = range.find(L'-');
    if (dash == std::wstring::npos)
        return Error(L"Could not parse range in Content-Range '" + rest + L"'");
    const auto start = readNumber(range.substr(0, dash));
    if (!start)
        return Error(L"Could not parse range start in Content-Range '" + rest + L"'");
    // The end is only checked to parse; neither its value nor its order relative to the start is
    // used.
    if (!readNumber(range.substr(dash + 1)))
        return Error(L"Could not parse range end in Content-Range '" + rest + L"'");
    if (received < *start)
        return Error(L"Missing content in partial request (" + std::to_wstring(received) + L"-" +
                     std::to_wstring(*start) + L")");
    // For example, with 1000 bytes held and "bytes 600-1999/2000", skip is 400, because the
    // reply's first 400 bytes repeat what is already held. A start of 1200 would leave a gap and
    // fails above.
    check.skip = received - *start;
    return check;
}

} // namespace vld
