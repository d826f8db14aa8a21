#pragma once
// Arguments written as one command line, quoted the way the Windows
// command-line splitter reads them back. Children receive their arguments
// one by one here; the line is what the log shows of a start.

#include <string>
#include <vector>

namespace vld {

// The argument in a form that splits back into exactly itself.
std::wstring quoteCommandLineArgument(const std::wstring& argument);

// The quoted arguments joined by single blanks; empty without arguments.
std::wstring joinCommandLineArguments(const std::vector<std::wstring>& arguments);

} // namespace vld
