#pragma once
// The one conversion between the program's wide text (UTF-32 code points on
// this platform) and the UTF-8 of files, pipes and requests, plus line reading
// and writing on byte streams.

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace vld {

// Invalid code points (surrogates, values above U+10FFFF) become U+FFFD.
std::string toUtf8(const wchar_t* text, std::size_t length);
std::string toUtf8(std::wstring_view text);

// Every invalid or truncated sequence becomes one U+FFFD.
std::wstring fromUtf8(const char* bytes, std::size_t length);
std::wstring fromUtf8(std::string_view bytes);

// Reads up to CR or LF; a run of line ends counts as one.
std::wstring readLine(std::istream& stream);

// Writes the text as UTF-8 followed by one LF byte.
void writeLine(std::ostream& stream, const std::wstring& text);

void appendUtf8(std::wostream& stream, const std::string& utf8);

} // namespace vld
