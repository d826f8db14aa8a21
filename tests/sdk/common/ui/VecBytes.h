/*
 * Appends a header and then opcode-tagged operands to one byte string, each call returning the
 * builder so a whole icon reads as one chained expression. The header is 17 bytes, one leading
 * byte, eight zero bytes and two floats, which is why tests strip a second header with substr(17).
 */
#pragma once
// Builds ".vec" icon bytes for tests: a header with the natural size, then commands.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace vld::test {

class VecBytes {
public:
    VecBytes(float width, float height)
    {
        bytes.push_back('\x01');
        bytes.append(8, '\0');
        number(width);
        number(height);
    }

    VecBytes& op(char opcode, std::initializer_list<float> operands = {})
    {
        bytes.push_back(opcode);
        for (const float value : operands)
            number(value);
        return *this;
    }
    VecBytes& color(char opcode, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        bytes.push_back(opcode);
        bytes.push_back(static_cast<char>(r));
        bytes.push_back(static_cast<char>(g));
        bytes.push_back(static_cast<char>(b));
        return *this;
    }
    VecBytes& number(float value)
    {
        std::uint32_t bits;
        // Writes the float's raw bits lowest byte first, independent of host byte order.
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
        return *this;
    }

    std::string bytes;
};

} // namespace vld::test
