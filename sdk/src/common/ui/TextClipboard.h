#pragma once
// The clipboard that edit boxes read and write. The window host installs the
// desktop's clipboard when it brings the window system up; before that there
// is none (reading gives nothing, writing fails). Tests install their own.
//
// Main thread only.

#include <functional>
#include <string>

namespace vld {

struct TextClipboard {
    std::function<std::wstring()> getText;
    // False when the text could not be offered.
    std::function<bool(const std::wstring&)> setText;
};

const TextClipboard& textClipboard();
void setTextClipboard(TextClipboard clipboard);

} // namespace vld
