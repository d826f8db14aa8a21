/*
 * Merges another collection's values in as own values, inherits single parent values, and looks
 * entries up by key. merge and inheritEntry each return true when something changed.
 */
#include "common/ui/StyleCollection.h"

namespace vld {

bool StyleCollection::merge(const StyleCollection& other)
{
    bool changed = false;
    for (const auto& [key, value] : other.entries) {
        auto found = entries.find(key);
        if (found == entries.end()) {
            entries.emplace(key, value->clone(false));
            changed = true;
        } else if (found->second->assign(*value)) {
            changed = true;
        }
    }
    return changed;
}

bool StyleCollection::inheritEntry(const StyleValue& parentValue)
{
    auto found = entries.find(parentValue.keyType());
    if (found == entries.end()) {
        // clone(true) copies the parent's effective value into the inherited slot, so the new
        // entry starts without an own value.
        entries.emplace(parentValue.keyType(), parentValue.clone(true));
        return true;
    }
    return found->second->inheritFrom(parentValue);
}

StyleCollection::StyleValue* StyleCollection::findEntry(PropertyKey key)
{
    const auto found = entries.find(key);
    return found == entries.end() ? nullptr : found->second.get();
}

} // namespace vld
