#pragma once
// A modal message with an OK button, shown with GTK when a display exists.

#include <string>

namespace vld {

// False, without showing anything, when no display can be opened.
bool showGtkMessageBox(const std::wstring& caption, const std::wstring& text);

} // namespace vld
