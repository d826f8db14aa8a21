#pragma once
// A set of components held weakly, each at most once, walked in the order
// they were entered so that every pass runs in a predictable order.

#include "common/system/Ptr.h"

#include <unordered_map>
#include <vector>

namespace vld {

class UIComponent;

class WeakComponentSet {
public:
    void insert(const weakPtr<UIComponent>& component, const UIComponent* address)
    {
        const auto [found, inserted] = indices.try_emplace(address, order.size());
        if (inserted)
            order.push_back(component);
        else if (order[found->second].expired())
            // A component that died left its address to a new one.
            order[found->second] = component;
    }
    void erase(const UIComponent* address)
    {
        const auto found = indices.find(address);
        if (found == indices.end())
            return;
        const std::size_t removed = found->second;
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(removed));
        indices.erase(found);
        for (auto& [member, index] : indices)
            if (index > removed)
                --index;
    }
    bool isEmpty() const { return order.empty(); }
    // Empties the set and returns what it held.
    std::vector<weakPtr<UIComponent>> take()
    {
        indices.clear();
        return std::exchange(order, {});
    }

private:
    std::unordered_map<const UIComponent*, std::size_t> indices;
    std::vector<weakPtr<UIComponent>> order;
};

} // namespace vld
