#pragma once
// Paths are UTF-8 bytes on disk and wide text inside the program.

namespace vld {

// Makes Boost.Filesystem convert between the two as UTF-8 whatever the
// process locale says. Called once at start-up, before any path is built.
void imbueUtf8Paths();

} // namespace vld
