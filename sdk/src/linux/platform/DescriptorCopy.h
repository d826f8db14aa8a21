#pragma once
// Writing to and between open files, carried on through interrupted and
// partial writes.

#include <string_view>

namespace vld {

// false with errno set when the bytes could not all be written.
bool writeAll(int file, std::string_view bytes);

// Everything that is left to read of input, written to output: 0, or the
// errno of the step that failed.
int copyContent(int input, int output);

} // namespace vld
