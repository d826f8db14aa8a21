#pragma once
// The identity of one property of a component: only its address matters.
// Named keys live here; a component field's address or a style key's
// identity serve as keys too.

namespace vld {

using PropertyKey = const void*;

namespace propertyKeys {

// Re-measure and lay out in the next update pass.
extern const char layout[];
// The position or the size changed.
extern const char bounds[];
// The size changed.
extern const char size[];

} // namespace propertyKeys

} // namespace vld
