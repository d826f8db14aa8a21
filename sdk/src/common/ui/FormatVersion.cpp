/*
 * Renders a packed version as dotted text: 0x010203 becomes "1.2.3".
 */
#include "common/ui/FormatVersion.h"

namespace vld {

std::wstring formatVersion(std::uint32_t version)
{
    return std::to_wstring(version >> 16) + L"." + std::to_wstring((version >> 8) & 0xff) + L"."
        + std::to_wstring(version & 0xff);
}

} // namespace vld
