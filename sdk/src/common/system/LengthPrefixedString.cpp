#include "common/system/LengthPrefixedString.h"

#include "common/system/Utf8.h"

#include <stdexcept>

namespace vld {

std::string readDataFromStream(std::istream& stream, std::uint32_t maxLength)
{
    unsigned char header[4] = {};
    stream.read(reinterpret_cast<char*>(header), 4);
    const std::uint32_t length = static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
                                 static_cast<std::uint32_t>(header[2]) << 16 |
                                 static_cast<std::uint32_t>(header[3]) << 24;
    if (maxLength != 0 && length > maxLength)
        throw std::runtime_error("readDataFromStream: Data longer than maxLength");
    // Read in slices, and return only the bytes that are really there: a
    // corrupt length in a short file must not allocate gigabytes of zeros.
    // The stream is left failed, as it tells the caller the record is cut.
    std::string data;
    constexpr std::uint32_t slice = 1 << 16;
    while (data.size() < length && stream) {
        const std::size_t offset = data.size();
        const std::size_t wanted = std::min<std::size_t>(slice, length - offset);
        data.resize(offset + wanted);
        stream.read(data.data() + offset, static_cast<std::streamsize>(wanted));
        if (static_cast<std::size_t>(stream.gcount()) < wanted) {
            data.resize(offset + static_cast<std::size_t>(stream.gcount()));
            break;
        }
    }
    return data;
}

std::wstring readStringFromStream(std::istream& stream, std::uint32_t maxLength)
{
    return fromUtf8(readDataFromStream(stream, maxLength));
}

void writeStringToStream(const std::wstring& text, std::ostream& stream)
{
    const std::string bytes = toUtf8(text);
    const auto length = static_cast<std::uint32_t>(bytes.size());
    const char header[4] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                            static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
    stream.write(header, 4);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace vld
