#pragma once
// JSON documents nested deeper than any reader of the program accepts.

#include <cstddef>
#include <string>

namespace vld::test {

// An object with the given members (text such as "\"id\": \"x\"") and a last
// member "deep" that holds arrays nested depth levels deep.
inline std::string withDeepArray(const std::string& members, std::size_t depth)
{
    return "{" + members + (members.empty() ? "" : ", ") + "\"deep\": " + std::string(depth, '[')
        + std::string(depth, ']') + "}";
}

} // namespace vld::test
