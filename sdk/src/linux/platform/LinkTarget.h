#pragma once
// Reading where a link points, whatever the length of its text.

#include <optional>
#include <string>

namespace vld {

// The text of the link named in the folder descriptor, or of the link that the
// descriptor itself holds when the name is empty; none with errno set.
std::optional<std::string> readLinkTarget(int folder, const char* name);

} // namespace vld
