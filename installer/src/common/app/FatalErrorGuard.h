#pragma once
// The last line of defence of a normal run: an exception that leaves the run's
// body is logged, the pending main-thread work is dispatched, the user sees
// the "Fatal error" box, and the run ends with -1 (255 in the shell).

#include <functional>
#include <string>

namespace vld {

// The address the fatal box asks the user to write to.
inline constexpr const wchar_t* supportAddress = L"support@vostrelind.com";

// Shows a message box with the caption and the text.
using FatalBoxPresenter = std::function<void(const std::wstring& caption, const std::wstring& text)>;

// The apology that starts the box's text.
std::wstring fatalErrorApology();

// Runs the body and returns its result, or -1 after an exception. Without a
// presenter (a quiet run) the box is left out; the log line and -1 stay.
int runGuarded(const std::function<int()>& body, const FatalBoxPresenter& showBox);

} // namespace vld
