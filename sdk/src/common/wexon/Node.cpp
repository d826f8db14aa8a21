/*
 * Holds a Wexon value in a variant and tears a tree down without recursion; empty nodes become
 * containers on first container access.
 */
#include "common/wexon/Node.h"

#include <cstring>

namespace vld::wexon {

namespace {

void moveChildren(Node::Array& from, std::vector<Node>& into)
{
    for (Node& child : from)
        into.push_back(std::move(child));
    from.clear();
}

void moveChildren(Node::Object& from, std::vector<Node>& into)
{
    for (auto& member : from)
        into.push_back(std::move(member.second));
    from.clear();
}

} // namespace

Node::Node(std::string text)
    : value(std::move(text))
{
}

Node::~Node()
{
    // Empty and string nodes own no children.
    if (value.index() < 2)
        return;
    std::vector<Node> pending;
    // Children move to a flat list, and each one popped hands its own children over before it dies
    // empty, so destruction nests at most one level. For [[[x]]] the list holds one array at a
    // time.
    std::visit(
        [&pending](auto& held) {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, Array> ||
                          std::is_same_v<std::decay_t<decltype(held)>, Object>)
                moveChildren(held, pending);
        },
        value);
    while (!pending.empty()) {
        Node node = std::move(pending.back());
        pending.pop_back();
        if (node.isArray())
            moveChildren(std::get<Array>(node.value), pending);
        else if (node.isObject())
            moveChildren(std::get<Object>(node.value), pending);
    }
}

bool Node::equals(const char* text) const
{
    // Only a string node can match; null text gives false.
    if (!text || value.index() != 1)
        return false;
    return std::get<std::string>(value) == text;
}

Node::Object& Node::asObject()
{
    if (value.index() == 0)
        value.emplace<Object>();
    return std::get<Object>(value);
}

Node::Array& Node::asArray()
{
    if (value.index() == 0)
        value.emplace<Array>();
    return std::get<Array>(value);
}

Node& Node::operator[](std::string_view key)
{
    // A missing key gets an empty node, and an empty receiver becomes an object first.
    return asObject()[std::string(key)];
}

} // namespace vld::wexon
