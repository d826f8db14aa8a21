#pragma once
// JSON from outside the program (server replies) read into a property tree.
// The tree reader descends recursively, so the nesting of the text is
// measured first: a hostile reply cannot exhaust the stack.

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstddef>
#include <string_view>

namespace vld {

// The deepest nesting of arrays and objects, brackets inside strings not counted.
std::size_t jsonNestingDepth(std::string_view text);

// Throws std::runtime_error "JSON nested too deeply" beyond maxDepth, else
// what the JSON reader throws for malformed text.
boost::property_tree::ptree readBoundedJson(std::string_view text, std::size_t maxDepth);

} // namespace vld
