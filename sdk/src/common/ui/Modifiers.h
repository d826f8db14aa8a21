#pragma once
// The modifier keys held during an input event.

#include <cstdint>
#include <string>

namespace vld {

class Modifiers {
public:
    // `command` is the fourth modifier, shown as "⌘"; the keyboard never sets it here.
    enum Flag : std::uint32_t { shift = 1, ctrl = 2, alt = 4, command = 8 };

    Modifiers() = default;
    Modifiers(std::uint32_t flags)
        : flags(flags)
    {
    }

    void clear() { flags = 0; }
    void add(std::uint32_t flag) { flags |= flag; }
    void set(std::uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
    // Every bit of the mask is set.
    bool contains(std::uint32_t mask) const { return (flags & mask) == mask; }
    bool hasCtrl() const { return contains(ctrl); }
    bool hasCommand() const { return contains(command); }
    bool isEmpty() const { return flags == 0; }
    std::uint32_t value() const { return flags; }

    Modifiers& operator|=(Modifiers other)
    {
        flags |= other.flags;
        return *this;
    }
    friend bool operator==(Modifiers, Modifiers) = default;

    // "Ctrl", "Shift", "Alt" and "⌘" in this order, joined by "+"; empty for no modifier.
    std::wstring toString() const;

private:
    std::uint32_t flags = 0;
};

} // namespace vld
