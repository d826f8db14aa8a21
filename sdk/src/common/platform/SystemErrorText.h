#pragma once
// Readable texts of the operating system's error codes, for failure messages.

#include <string>

namespace vld {

// The text of an errno value.
std::wstring systemErrorText(int code);
// The text of the calling thread's current errno.
std::wstring lastErrorText();

} // namespace vld
