#pragma once
// The check of a partial reply's "Content-Range" against the bytes that the
// output of a request already holds, made before any byte of the reply is
// written.

#include "common/system/Result.h"

#include <cstdint>
#include <string>

namespace vld {

struct ContentRangeCheck {
    // Bytes at the start of the reply that the output already holds.
    std::int64_t skip = 0;
    // The full size the reply announces; -1 for "*".
    std::int64_t total = -1;
};

// knownLength is the size announced by an earlier full reply of the same
// request, or 0 or below when none announced one; a numeric total must match it.
Result<ContentRangeCheck> checkContentRange(const std::wstring& value, std::int64_t received,
                                            std::int64_t knownLength);

} // namespace vld
