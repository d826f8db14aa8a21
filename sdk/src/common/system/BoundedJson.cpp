/*
 * Guards the recursive tree reader. One linear scan measures the bracket nesting, and text that is
 * too deep is refused before parsing. Parser errors are thrown again under the caller's source
 * name, and the stream overload reads everything first and takes the same path.
 */
#include "common/system/BoundedJson.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <iterator>
#include <sstream>

namespace pt = boost::property_tree;

namespace vld {

std::size_t jsonNestingDepth(std::string_view text)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    // Brackets inside strings do not count. A backslash skips the next character, so an escaped
    // quote does not end the string.
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

pt::ptree readBoundedJson(std::string_view text, const std::string& source, std::size_t maxDepth)
{
    if (jsonNestingDepth(text) > maxDepth)
        throw pt::json_parser_error("JSON nested too deeply", source, 0);
    std::istringstream stream { std::string(text) };
    pt::ptree tree;
    try {
        pt::read_json(stream, tree);
    } catch (const pt::json_parser_error& error) {
        // Keeps the parser's message and line but names source as the file.
        throw pt::json_parser_error(error.message(), source, error.line());
    }
    return tree;
}

pt::ptree readBoundedJson(std::istream& in, const std::string& source, std::size_t maxDepth)
{
    const std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (in.bad())
        throw pt::json_parser_error("read error", source, 0);
    return readBoundedJson(text, source, maxDepth);
}

} // namespace vld
