#pragma once
// The program's command line: options are whole arguments, matched
// case-sensitively wherever they stand; the executable's own file name adds
// words, so that an install id "[...]" or an affiliate code "(...)" can travel
// in the name the installer was handed out under.

#include <string>
#include <vector>

namespace vld {

bool hasArgument(const std::vector<std::wstring>& arguments, const std::wstring& option);

// The words of the file stem (everything before the last "."), split at blanks, empty words dropped.
std::vector<std::wstring> argumentsFromFileName(const std::wstring& executablePath);
// The same for the running executable.
std::vector<std::wstring> argumentsFromFileName();

// The install id the installer was handed out with: the text inside the last
// argument that is longer than three characters, starts with "[" and ends
// with "]". Empty when there is none.
std::wstring findInstallId(const std::vector<std::wstring>& arguments);

// "[" + each argument in double quotation marks, separated by ", " + "]".
std::wstring quotedArgumentList(const std::vector<std::wstring>& arguments);

// A later instance's arguments as one hand-over message: joined by U+0000, UTF-8.
std::string formatHandOverMessage(const std::vector<std::wstring>& arguments);
// The pieces between the U+0000 separators, empty ones kept.
std::vector<std::wstring> parseHandOverMessage(const std::string& message);

} // namespace vld
