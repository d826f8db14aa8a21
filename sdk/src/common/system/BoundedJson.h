#pragma once
// The one way the program reads JSON: server replies, the catalogue, the
// configuration, the settings files, the session and the colour file. The
// tree reader descends recursively, so the nesting of the text is measured
// first: no document, however it was made, can exhaust the stack.

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace vld {

// Far more than any document of the program needs.
inline constexpr std::size_t maximumJsonNesting = 64;

// The deepest nesting of arrays and objects, brackets inside strings not counted.
std::size_t jsonNestingDepth(std::string_view text);

// Throws boost::property_tree::json_parser_error, naming source as its file,
// for text nested deeper than maxDepth ("JSON nested too deeply") and for
// malformed text: a deep document fails like any unreadable one.
boost::property_tree::ptree readBoundedJson(
    std::string_view text, const std::string& source = {}, std::size_t maxDepth = maximumJsonNesting);
// The rest of the stream; one that fails while it is read is reported the same way.
boost::property_tree::ptree readBoundedJson(
    std::istream& in, const std::string& source = {}, std::size_t maxDepth = maximumJsonNesting);

} // namespace vld
