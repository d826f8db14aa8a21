#pragma once
// Reading, writing and copying open files, carried on through interrupted
// calls and partial writes.

#include <string>
#include <string_view>

namespace vld {

// false with errno set when the bytes could not all be written.
bool writeAll(int file, std::string_view bytes);

// Everything that is left to read, appended to bytes; false with errno set
// when a read failed.
bool readAll(int file, std::string& bytes);

// Everything that is left to read of input, written to output: 0, or the
// errno of the step that failed.
int copyContent(int input, int output);

} // namespace vld
