#pragma once
// A style key is an empty type with a `Value` type and a `defaultValue()`.
// Its identity (one address per key type) orders style collections and is
// also the property key under which a change of that style is announced.

#include "common/ui/PropertyKey.h"

namespace vld {

template <class Key> struct StyleKeyIdentity {
    static constexpr char id = 0;
};

template <class Key> PropertyKey styleKey()
{
    return &StyleKeyIdentity<Key>::id;
}

// Stands for the current value of style Key; handing it to a property setter
// makes the property follow that style.
template <class Key> struct StyleLink {
};

} // namespace vld
