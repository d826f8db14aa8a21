#pragma once
// The property keys of a component that changed since its last update pass.

#include "common/ui/PropertyKey.h"

#include <unordered_set>

namespace vld {

class ChangeSet {
public:
    // A set that answers every question with "changed".
    static ChangeSet everything()
    {
        ChangeSet set;
        set.all = true;
        return set;
    }

    void insert(PropertyKey key)
    {
        if (!all)
            keys.insert(key);
    }
    bool contains(PropertyKey key) const { return all || keys.count(key) != 0; }
    bool hasChanges() const { return all || !keys.empty(); }
    bool isAll() const { return all; }
    void clear()
    {
        all = false;
        keys.clear();
    }

private:
    bool all = false;
    std::unordered_set<PropertyKey> keys;
};

} // namespace vld
