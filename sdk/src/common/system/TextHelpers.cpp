/*
 * Wide-text helpers; case mapping, digit classes and collation all come from textLocale, while
 * trimming uses its own fixed list. naturalCompare splits each text into alternating text and
 * digit runs, compares text runs case-blind through the locale's collation and digit runs through
 * compareDigitRuns, and breaks a full tie by collating the original texts.
 */
#include "common/system/TextHelpers.h"

#include "common/system/TextLocale.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace vld {

namespace {

// Only these code points and the range 0x2000 to 0x2006 count as blanks; every other character is
// kept.
bool isTrimmed(wchar_t c)
{
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000D:
    case 0x0020:
    case 0x1680:
    case 0x180E:
    case 0x2008:
    case 0x200A:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x2006;
    }
}

// Collapses any comparison result to -1, 0 or +1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

int collate(const std::wstring& a, const std::wstring& b)
{
    const auto& facet = std::use_facet<std::collate<wchar_t>>(textLocale());
    return sign(facet.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()));
}

bool isDigit(wchar_t c)
{
    return std::isdigit(c, textLocale());
}

// Alternating runs, always starting with a (possibly empty) text run.
std::vector<std::wstring> naturalRuns(const std::wstring& text)
{
    // Index 0 is always a text run, so even indices hold text and odd ones digits: "file10b" gives
    // "file", "10", "b", and "10" gives "", "10".
    std::vector<std::wstring> runs(1);
    bool inDigits = false;
    for (const wchar_t c : text) {
        if (isDigit(c) != inDigits) {
            runs.emplace_back();
            inDigits = !inDigits;
        }
        runs.back().push_back(c);
    }
    return runs;
}

// Fails on any character outside ASCII 0 to 9, even one the locale classes as a digit, or when the
// value would pass UINT64_MAX.
std::optional<std::uint64_t> readNumber(const std::wstring& run)
{
    std::uint64_t value = 0;
    for (const wchar_t c : run) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - L'0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

int compareDigitRuns(const std::wstring& a, const std::wstring& b)
{
    const auto numberA = readNumber(a);
    const auto numberB = readNumber(b);
    if (numberA && numberB && *numberA != *numberB)
        return *numberA < *numberB ? -1 : 1;
    // Equal numbers with different lengths put the shorter first: "7" before "007". Runs that
    // cannot be read as numbers also order by length, then by code units.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    if (numberA && numberB)
        return 0;
    return sign(a.compare(b));
}

} // namespace

bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::wstring& text, const std::wstring& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

wchar_t toUpper(wchar_t c)
{
    return std::toupper(c, textLocale());
}

wchar_t toLower(wchar_t c)
{
    return std::tolower(c, textLocale());
}

std::wstring toLower(const std::wstring& text)
{
    std::wstring result(text);
    for (wchar_t& c : result)
        c = toLower(c);
    return result;
}

std::wstring trim(const std::wstring& text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), isTrimmed);
    // Searching backwards only down to first keeps last at or after first, so all-blank text gives
    // an empty result.
    const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), isTrimmed).base();
    return std::wstring(first, last);
}

// Pieces are trimmed before the empty check: split(L" a, ,b", ',', true, true) gives "a", "b";
// empty text gives one empty piece, or none when dropEmpty is set.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator, bool trimPieces, bool dropEmpty)
{
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        std::wstring piece = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (trimPieces)
            piece = trim(piece);
        if (!dropEmpty || !piece.empty())
            pieces.push_back(std::move(piece));
        if (end == std::wstring::npos)
            return pieces;
        start = end + 1;
    }
}

std::wstring join(const std::vector<std::wstring>& pieces, const std::wstring& separator)
{
    std::wstring result;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            result += separator;
        result += pieces[i];
    }
    return result;
}

std::wstring quoted(const std::wstring& text)
{
    std::wstring result = L"\"";
    for (const wchar_t c : text) {
        // Example: a"b&c becomes "a&"b&&c".
        if (c == L'"' || c == L'&')
            result += L'&';
        result += c;
    }
    return result + L"\"";
}

int naturalCompare(const std::wstring& a, const std::wstring& b)
{
    const auto runsA = naturalRuns(a);
    const auto runsB = naturalRuns(b);
    const std::size_t count = std::max(runsA.size(), runsB.size());
    for (std::size_t i = 0; i < count; ++i) {
        // When all shared runs tie, the text with fewer runs comes first: "file" before "file2".
        if (i >= runsA.size())
            return -1;
        if (i >= runsB.size())
            return 1;
        const int result
            = i % 2 == 0 ? collate(toLower(runsA[i]), toLower(runsB[i])) : compareDigitRuns(runsA[i], runsB[i]);
        if (result != 0)
            return result;
    }
    // Texts that differ only in case tie in the loop and are ordered here by their original
    // characters.
    return collate(a, b);
}

} // namespace vld
