#pragma once
// A decoded Wexon value: nothing, a string, an array or an object.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vld::wexon {

class Node {
public:
    using Array = std::vector<Node>;
    using Object = std::unordered_map<std::string, Node>;

    Node() = default;
    explicit Node(std::string text);
    Node(Node&&) noexcept = default;
    Node& operator=(Node&&) noexcept = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Releases the subtree without recursion, so no nesting depth can exhaust the stack.
    ~Node();

    // 0 empty, 1 string, 2 array, 3 object.
    std::size_t index() const { return value.index(); }
    bool isObject() const { return value.index() == 3; }
    bool isArray() const { return value.index() == 2; }
    bool equals(const char* text) const;

    // An empty node becomes an empty container first; another kind throws std::bad_variant_access.
    Object& asObject();
    Array& asArray();
    const std::string& asString() const { return std::get<std::string>(value); }
    Node& operator[](std::string_view key);

private:
    std::variant<std::monostate, std::string, Array, Object> value;
};

} // namespace vld::wexon
