#include "common/platform/SystemErrorText.h"

#include "common/system/Utf8.h"

#include <cerrno>
#include <cstring>

namespace vld {

std::wstring systemErrorText(int code)
{
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return fromUtf8(text ? text : "");
}

std::wstring lastErrorText()
{
    return systemErrorText(errno);
}

} // namespace vld
