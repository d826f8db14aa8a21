#pragma once
// Typed style values keyed by style key. Each value has an own value (set on
// this component) and an inherited value (kept current from the parent); the
// own value wins while it is set. A key that is absent reads as its default.

#include "common/ui/StyleKey.h"

#include <map>
#include <memory>
#include <optional>

namespace vld {

class StyleCollection {
public:
    class StyleValue {
    public:
        virtual ~StyleValue() = default;
        virtual PropertyKey keyType() const = 0;
        // The inherited value becomes the other's effective value; true when
        // that changed this value's effective value.
        virtual bool inheritFrom(const StyleValue& other) = 0;
        // The own value becomes the other's effective value; false only when
        // an own value was already set and equal.
        virtual bool assign(const StyleValue& other) = 0;
        virtual std::unique_ptr<StyleValue> clone(bool asInherited) const = 0;
    };

    template <class Key> class StyleValueImpl final : public StyleValue {
    public:
        using Value = typename Key::Value;

        bool hasOwnValue() const { return ownFlag; }
        Value& ownValue() { return own; }
        const Value& ownValue() const { return own; }
        Value& inheritedValue() { return inherited; }
        const Value& inheritedValue() const { return inherited; }
        const Value& value() const { return ownFlag ? own : inherited; }

        bool setOwn(const Value& newValue)
        {
            if (ownFlag && own == newValue)
                return false;
            own = newValue;
            ownFlag = true;
            return true;
        }
        // Falls back to the inherited value; true when an own value was set.
        bool clearOwn()
        {
            const bool had = ownFlag;
            ownFlag = false;
            return had;
        }

        PropertyKey keyType() const override { return styleKey<Key>(); }

        bool inheritFrom(const StyleValue& other) override
        {
            const Value& incoming = static_cast<const StyleValueImpl&>(other).value();
            if (inherited == incoming)
                return false;
            inherited = incoming;
            return !ownFlag;
        }

        bool assign(const StyleValue& other) override
        {
            return setOwn(static_cast<const StyleValueImpl&>(other).value());
        }

        std::unique_ptr<StyleValue> clone(bool asInherited) const override
        {
            auto copy = std::make_unique<StyleValueImpl>();
            if (asInherited)
                copy->inheritFrom(*this);
            else
                copy->assign(*this);
            return copy;
        }

    private:
        bool ownFlag = false;
        Value own = Key::defaultValue();
        Value inherited = Key::defaultValue();
    };

    using Entries = std::map<PropertyKey, std::unique_ptr<StyleValue>>;

    // Copies are made explicitly with merge, which turns every value into an own value.
    StyleCollection() = default;
    StyleCollection(const StyleCollection&) = delete;
    StyleCollection& operator=(const StyleCollection&) = delete;
    StyleCollection(StyleCollection&&) = default;
    StyleCollection& operator=(StyleCollection&&) = default;

    // The entry of the key, inserted with the key's default when absent.
    template <class Key> StyleValueImpl<Key>& get()
    {
        std::unique_ptr<StyleValue>& entry = entries[styleKey<Key>()];
        if (!entry)
            entry = std::make_unique<StyleValueImpl<Key>>();
        return static_cast<StyleValueImpl<Key>&>(*entry);
    }

    // The effective value, or the key's default when absent.
    template <class Key> typename Key::Value read() const
    {
        if (const StyleValueImpl<Key>* entry = find<Key>())
            return entry->value();
        return Key::defaultValue();
    }

    // The effective value, or nothing when absent: for keys whose reader supplies the fallback.
    template <class Key> std::optional<typename Key::Value> tryRead() const
    {
        if (const StyleValueImpl<Key>* entry = find<Key>())
            return entry->value();
        return std::nullopt;
    }

    template <class Key> const StyleValueImpl<Key>* find() const
    {
        const auto found = entries.find(styleKey<Key>());
        return found == entries.end() ? nullptr : static_cast<const StyleValueImpl<Key>*>(found->second.get());
    }

    // Sets the own value; true when the entry is new or its own value changed.
    template <class Key> bool set(const typename Key::Value& value)
    {
        const bool inserted = entries.count(styleKey<Key>()) == 0;
        return get<Key>().setOwn(value) || inserted;
    }

    // Takes every value of the other collection as an own value; true when anything changed.
    bool merge(const StyleCollection& other);

    // Inherits one parent value: inserts it as inherited when absent. True when
    // the effective value changed (an inserted entry always counts).
    bool inheritEntry(const StyleValue& parentValue);

    StyleValue* findEntry(PropertyKey key);
    const Entries& getEntries() const { return entries; }
    bool isEmpty() const { return entries.empty(); }

private:
    Entries entries;
};

} // namespace vld
