#pragma once
// The modifier keys held during an input event.

#include <cstdint>

namespace vld {

class Modifiers {
public:
    enum Flag : std::uint32_t { shift = 1, ctrl = 2, alt = 4, meta = 8 };

    Modifiers() = default;
    Modifiers(std::uint32_t flags)
        : flags(flags)
    {
    }

    void add(std::uint32_t flag) { flags |= flag; }
    void set(std::uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
    // Every bit of the mask is set.
    bool contains(std::uint32_t mask) const { return (flags & mask) == mask; }
    std::uint32_t value() const { return flags; }

    friend bool operator==(Modifiers, Modifiers) = default;

private:
    std::uint32_t flags = 0;
};

} // namespace vld
