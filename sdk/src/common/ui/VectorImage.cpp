/*
 * Turns ".vec" bytes, or SVG text through parseSvg, into a VectorImage, and paints one.
 * parseVectorImage reads the natural size from a header, then a stream of one-byte opcodes through
 * VecReader, each followed by a fixed count of operand bytes. Path opcodes extend the current
 * shape and paint opcodes give it a fill or a stroke. An opcode 'p' or the end of the data hands
 * the shape to finishShape. VectorImage::draw replays the kept shapes onto a Canvas, applying the
 * caller's overrides to each paint.
 */
#include "common/ui/VectorImage.h"

#include "common/ui/SvgReader.h"
#include "common/ui/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vld {
namespace {

// Nine leading bytes are skipped, then width and height take four bytes each, so 17 bytes is the
// least that holds both.
constexpr std::size_t headerSize = 17;
// Icons are small; a larger natural size is not an icon and would make a huge surface.
constexpr float maxImageSide = 16384;
// Stroke widths beyond this only inflate the painted area.
constexpr float maxStrokeWidth = 256;

class VecReader {
public:
    explicit VecReader(const std::string& bytes)
        : bytes(bytes)
    {
    }

    bool atEnd() const { return position >= bytes.size(); }
    std::size_t remaining() const { return bytes.size() - position; }
    // Reads one byte and advances; the parse loop checks remaining() against operandBytes before
    // any operands are read.
    std::uint8_t byte() { return static_cast<std::uint8_t>(bytes[position++]); }
    // Little-endian IEEE 754, whatever the host order.
    float number()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Three bytes, red, green and blue, and the result is always opaque.
    Color color()
    {
        const std::uint32_t r = byte();
        const std::uint32_t g = byte();
        const std::uint32_t b = byte();
        return makeColor(0xff, r, g, b);
    }
    void seek(std::size_t offset) { position = offset; }

private:
    const std::string& bytes;
    std::size_t position = 0;
};

// Operand bytes after each opcode; 0 for opcodes without operands and for ignored bytes.
std::size_t operandBytes(std::uint8_t opcode)
{
    // Floats take four bytes and colours three: 'c' is six floats, 's' is a colour plus a width.
    switch (opcode) {
    case 'm':
    case 'l':
    case 'L':
        return 8;
    case 'c':
    case 'C':
        return 24;
    case 'v':
    case 'V':
    case 'y':
    case 'Y':
        return 16;
    case 'X':
        return 4;
    case 'f':
        return 3;
    case 's':
        return 7;
    default:
        return 0;
    }
}

bool allFinite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

void finishShape(VectorImage& image, VectorShape& shape)
{
    // A shape with no outline or with neither paint is dropped; the reset gives the next shape a
    // fresh path, fill rule included.
    if (!shape.path.isEmpty() && (shape.fill || shape.stroke))
        image.shapes.push_back(std::move(shape));
    shape = VectorShape {};
}

} // namespace

VectorImage parseVectorImage(const std::string& bytes)
{
    VectorImage image;
    if (!bytes.empty() && bytes[0] == '<')
        return parseSvg(bytes);
    if (bytes.size() < headerSize)
        return image;
    VecReader reader(bytes);
    reader.seek(9);
    const float width = reader.number();
    const float height = reader.number();
    // Written as a negated test so that a NaN width or height, which fails every comparison, is
    // rejected too.
    if (!(width >= 0 && width <= maxImageSide && height >= 0 && height <= maxImageSide))
        return image;
    image.width = width;
    image.height = height;
    const float h = height;
    VectorShape shape;
    Point current;
    while (!reader.atEnd()) {
        const std::uint8_t opcode = reader.byte();
        // A command whose operands run past the end stops parsing; unknown opcodes need 0 bytes
        // here and fall to the default case, so they are skipped.
        if (reader.remaining() < operandBytes(opcode))
            break;
        switch (opcode) {
        case 'm':
        case 'l':
        case 'L': {
            const float x = reader.number();
            const float y = reader.number();
            // Non-finite operands drop the command after its bytes were read, so the stream stays
            // aligned.
            if (!allFinite({ x, y }))
                break;
            // y is flipped against the height: with height 24, a y of 4 becomes 20.
            current = { x, h - y };
            if (opcode == 'm')
                shape.path.moveTo(current);
            else
                shape.path.lineTo(current);
            break;
        }
        case 'c':
        case 'C': {
            const float x1 = reader.number(), y1 = reader.number(), x2 = reader.number(), y2 = reader.number();
            const float x = reader.number(), y = reader.number();
            if (!allFinite({ x1, y1, x2, y2, x, y }))
                break;
            shape.path.cubicTo({ x1, h - y1 }, { x2, h - y2 }, { x, h - y });
            current = { x, h - y };
            break;
        }
        case 'v':
        case 'V': {
            const float x2 = reader.number(), y2 = reader.number(), x = reader.number(), y = reader.number();
            if (!allFinite({ x2, y2, x, y }))
                break;
            // The first control point is the current point.
            shape.path.cubicTo(current, { x2, h - y2 }, { x, h - y });
            current = { x, h - y };
            break;
        }
        case 'y':
        case 'Y': {
            const float x1 = reader.number(), y1 = reader.number(), x = reader.number(), y = reader.number();
            if (!allFinite({ x1, y1, x, y }))
                break;
            // The second control point coincides with the end point.
            shape.path.cubicTo({ x1, h - y1 }, { x, h - y }, { x, h - y });
            current = { x, h - y };
            break;
        }
        // A NaN operand also compares unequal to zero and selects even-odd.
        case 'X':
            // Negative zero compares equal to zero.
            shape.path.setFillRule(reader.number() != 0 ? Path::FillRule::evenOdd : Path::FillRule::winding);
            break;
        case 'f':
            shape.fill = Paint::fill(reader.color());
            break;
        case 's': {
            const Color color = reader.color();
            const float strokeWidth = reader.number();
            // The width is kept within 0 to 256, and a non-finite one becomes 0, which Canvas
            // strokes as a one-device-pixel hairline.
            const float sane = std::isfinite(strokeWidth) ? std::clamp(strokeWidth, 0.0f, maxStrokeWidth) : 0.0f;
            shape.stroke = Paint::stroke(color, sane);
            break;
        }
        case 'p':
            finishShape(image, shape);
            break;
        default:
            break;
        }
    }
    // Hands over the shape still open when the data ends.
    finishShape(image, shape);
    return image;
}

void VectorImage::draw(Canvas& canvas, bool antiAlias, bool overrideColorEnabled, Color overrideColor,
    bool overrideStrokeWidthEnabled, float overrideStrokeWidth) const
{
    for (auto shape = shapes.rbegin(); shape != shapes.rend(); ++shape) {
        if (shape->fill) {
            Paint paint = *shape->fill;
            if (overrideColorEnabled)
                paint.color = overrideColor;
            // Anti-aliasing and style are forced on the copy, so the stored fill is always filled
            // and the stroke always stroked.
            paint.antialias = antiAlias;
            paint.style = Paint::Style::fill;
            canvas.drawPath(shape->path, paint);
        }
        if (shape->stroke) {
            Paint paint = *shape->stroke;
            if (overrideColorEnabled)
                paint.color = overrideColor;
            if (overrideStrokeWidthEnabled)
                paint.strokeWidth = overrideStrokeWidth;
            paint.antialias = antiAlias;
            paint.style = Paint::Style::stroke;
            canvas.drawPath(shape->path, paint);
        }
    }
}

} // namespace vld
