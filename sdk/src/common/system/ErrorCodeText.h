#pragma once

#include <string>

namespace vld {

// A numeric error code as it appears in messages: plain signed decimal, no grouping.
inline std::wstring errorCodeText(int code)
{
    return std::to_wstring(code);
}

} // namespace vld
