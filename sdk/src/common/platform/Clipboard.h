#pragma once
// Unicode text on the desktop clipboard. Main thread only; the window
// host's toolkit must be up (the calls fail without a display).

#include <cstddef>
#include <string>

namespace vld {

// Empty when the clipboard holds no text or cannot be read. Stops at the
// first U+0000 and at maxClipboardTextLength code points.
std::wstring getClipboardText();
// False, with the previous content left in place, when the text cannot be offered.
bool setClipboardText(const std::wstring& text);

inline constexpr std::size_t maxClipboardTextLength = 16 * 1024 * 1024;

} // namespace vld
