#pragma once
// Free functions on wide text: prefixes, case, trimming, splitting, joining
// and the numeric-aware order of product names.

#include <string>
#include <vector>

namespace vld {

bool startsWith(const std::wstring& text, const std::wstring& prefix);
bool endsWith(const std::wstring& text, const std::wstring& suffix);
bool endsWith(const std::string& text, const std::string& suffix);

wchar_t toUpper(wchar_t c);
wchar_t toLower(wchar_t c);
std::wstring toLower(const std::wstring& text);

// Removes a fixed set of blanks and line ends from both ends (not U+00A0).
std::wstring trim(const std::wstring& text);

// n separators give n + 1 pieces before empty ones are dropped.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator, bool trimPieces, bool dropEmpty);
std::wstring join(const std::vector<std::wstring>& pieces, const std::wstring& separator);

// The text in double quotes, each '"' and '&' inside escaped with '&', as log
// lines and messages show paths.
std::wstring quoted(const std::wstring& text);

// -1 when a comes first, 0 when equal, +1 when b comes first; digit runs
// compare as numbers ("file9" before "file10").
int naturalCompare(const std::wstring& a, const std::wstring& b);

} // namespace vld
