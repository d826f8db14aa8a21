#pragma once
// Query values for the web service's addresses.

#include <string>

namespace vld {

// The UTF-8 bytes of the text, with ASCII letters, digits and !()*-._~ kept
// and every other byte written as "%" and two lower-case hex digits.
std::wstring urlEscape(const std::wstring& text);

} // namespace vld
