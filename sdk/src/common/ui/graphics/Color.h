#pragma once
// 32-bit ARGB colours: alpha in the top byte, then red, green, blue.

#include <cstdint>

namespace vld {

using Color = std::uint32_t;

constexpr std::uint32_t colorAlpha(Color color)
{
    return color >> 24;
}
constexpr std::uint32_t colorRed(Color color)
{
    return (color >> 16) & 0xff;
}
constexpr std::uint32_t colorGreen(Color color)
{
    return (color >> 8) & 0xff;
}
constexpr std::uint32_t colorBlue(Color color)
{
    return color & 0xff;
}

constexpr Color makeColor(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

} // namespace vld
