#pragma once
// The "text/uri-list" of file drags. A dropped list comes from another
// program: only local file URIs count, read with GLib's own decoding.

#include <boost/filesystem/path.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace vld {

// The local files of the list, in its order: comments, blank lines, other
// schemes, other hosts and URIs that do not decode to an absolute path are
// skipped. Paths keep their bytes as they are, whatever the character set.
std::vector<boost::filesystem::path> parseUriList(std::string_view list);

// One file URI per path, each line ended by CR LF.
std::string makeUriList(const std::vector<boost::filesystem::path>& files);

} // namespace vld
