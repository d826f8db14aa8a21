#pragma once
// A process-wide cache of values by name: a singly linked list with new
// entries in front, searched linearly and compared exactly (with regard to
// case). It stays small (tens of names) and is touched on the main thread only.

#include <forward_list>
#include <string>
#include <utility>

namespace vld {

template <class Value> class NamedCache {
public:
    Value* find(const std::wstring& key)
    {
        for (auto& [name, value] : entries)
            if (name == key)
                return &value;
        return nullptr;
    }

    Value& add(const std::wstring& key, Value value)
    {
        entries.emplace_front(key, std::move(value));
        return entries.front().second;
    }

    void clear() { entries.clear(); }
    std::size_t size() const { return static_cast<std::size_t>(std::distance(entries.begin(), entries.end())); }

private:
    std::forward_list<std::pair<std::wstring, Value>> entries;
};

} // namespace vld
