/*
 * Reads a small subset of SVG text into a VectorImage. parseSvg walks the tags in order with a
 * TextTokenizer and keeps a stack of open elements. Each path, rect, circle, polygon and polyline
 * element becomes a shape with its own fill and stroke colours, and every enclosing g element adds
 * its matrix transform and fall-back colours. The svg element must not be nested and must carry a
 * four-number viewBox, whose width and height become the image size. A bad svg element or a
 * mismatched closing tag yields an empty image. Path data and point lists share readSvgNumber.
 */
#include "common/ui/SvgReader.h"

#include "common/ui/TextTokenizer.h"
#include "common/ui/graphics/Matrix.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace vld {
namespace {

// Matches the six white-space characters of the C locale, whatever the current locale is.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number at the start of the text after leading white space, 0 when none
// stands there: what atof reads, in every locale.
float leadingNumber(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    // std::from_chars accepts no leading plus sign, which atof does, so one is stepped over here.
    if (start < text.size() && text[start] == '+')
        ++start;
    float value = 0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // Text after the number is ignored, so " 12.5px" reads 12.5. Text with no number, such as
    // "px", reads 0, and so does a value out of float range.
    return result.ec == std::errc() ? value : 0.0f;
}

// A whole field that is exactly one number.
std::optional<float> wholeNumber(std::string_view text)
{
    float value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // No white space, plus sign or trailing text is allowed: "1.5" gives 1.5, but " 1.5" and
    // "1.5px" give nothing.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Splits at runs of commas and white space.
std::vector<std::string_view> numberFields(std::string_view text)
{
    // Empty fields never appear: "1,,2 3" gives "1", "2" and "3", and text of separators only
    // gives none. The fields are views into text.
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && (text[position] == ',' || isSpace(text[position])))
            ++position;
        const std::size_t start = position;
        while (position < text.size() && text[position] != ',' && !isSpace(text[position]))
            ++position;
        if (position > start)
            fields.push_back(text.substr(start, position - start));
    }
    return fields;
}

std::string_view attribute(const SvgElement& element, std::string_view name)
{
    // The first attribute of the name wins. Absent attributes and attributes with an empty value
    // both read as an empty view.
    for (const auto& [key, value] : element.attributes)
        if (key == name)
            return value;
    return {};
}

bool hasAttribute(const SvgElement& element, std::string_view name)
{
    // Tells an absent attribute apart from one whose value is empty, which attribute cannot.
    return std::any_of(element.attributes.begin(), element.attributes.end(),
        [name](const auto& entry) { return entry.first == name; });
}

float numberAttribute(const SvgElement& element, std::string_view name)
{
    // An absent attribute reads 0, as does one whose value does not start with a number.
    return leadingNumber(attribute(element, name));
}

std::optional<Matrix> groupMatrix(std::string_view value)
{
    // Only the matrix form is read: a transform that starts with translate, scale, rotate or
    // anything else gives nothing, and the group then leaves its shapes untransformed.
    constexpr std::string_view prefix = "matrix(";
    if (!value.starts_with(prefix))
        return std::nullopt;
    const std::size_t end = value.find(')');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::vector<std::string_view> fields = numberFields(value.substr(prefix.size(), end - prefix.size()));
    // "matrix(1 0 0 1 10 20)" gives six fields. Five numbers, or a field such as "10px" that is
    // not a whole number, give nothing.
    if (fields.size() != 6)
        return std::nullopt;
    float numbers[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const std::optional<float> number = wholeNumber(fields[i]);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    return Matrix { numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5] };
}

std::optional<std::pair<float, float>> viewBoxSize(std::string_view value)
{
    // Only the width and height of the viewBox are kept, but its origin must still read as
    // numbers: "0 0 24 24" gives 24 by 24.
    const std::vector<std::string_view> fields = numberFields(value);
    if (fields.size() != 4)
        return std::nullopt;
    std::optional<float> numbers[4];
    for (std::size_t i = 0; i < 4; ++i)
        if (!(numbers[i] = wholeNumber(fields[i])))
            return std::nullopt;
    // The negated test also rejects NaN, which compares false either way. A negative width or
    // height gives nothing.
    if (!(*numbers[2] >= 0 && *numbers[3] >= 0))
        return std::nullopt;
    return std::pair { *numbers[2], *numbers[3] };
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<Color> hexColour(std::string_view digits)
{
    // Three digits are read, or the first six of six or more. Four or five digits give nothing,
    // and eight digits read only the first six.
    if (digits.size() != 3 && digits.size() < 6)
        return std::nullopt;
    const std::size_t count = digits.size() == 3 ? 3 : 6;
    int values[6] {};
    for (std::size_t i = 0; i < count; ++i)
        if ((values[i] = hexDigit(digits[i])) < 0)
            return std::nullopt;
    // A short digit is repeated by multiplying by 17: 'f' gives 0xff and '8' gives 0x88.
    if (count == 3)
        return makeColor(0xff, static_cast<std::uint32_t>(values[0] * 17), static_cast<std::uint32_t>(values[1] * 17),
            static_cast<std::uint32_t>(values[2] * 17));
    return makeColor(0xff, static_cast<std::uint32_t>(values[0] * 16 + values[1]),
        static_cast<std::uint32_t>(values[2] * 16 + values[3]), static_cast<std::uint32_t>(values[4] * 16 + values[5]));
}

std::optional<std::uint32_t> rgbChannel(std::string_view field)
{
    // Leading white space is skipped and text after the digits is ignored, so " 200 " reads 200
    // and "20%" reads 20. An empty field or a plus sign fails.
    std::size_t start = 0;
    while (start < field.size() && isSpace(field[start]))
        ++start;
    long long value = 0;
    const auto result = std::from_chars(field.data() + start, field.data() + field.size(), value);
    // A number too long for long long still clamps by its sign: twenty nines read 255, and the
    // same with a minus read 0.
    if (result.ec == std::errc::result_out_of_range)
        return field[start] == '-' ? 0u : 255u;
    if (result.ec != std::errc())
        return std::nullopt;
    // Values in range clamp to 0..255: "300" gives 255 and "-5" gives 0.
    return static_cast<std::uint32_t>(std::clamp<long long>(value, 0, 255));
}

std::optional<Color> rgbColour(std::string_view parenthesised)
{
    // The first and last characters are taken as the brackets and cut off.
    if (parenthesised.size() < 2)
        return std::nullopt;
    const std::string_view inside = parenthesised.substr(1, parenthesised.size() - 2);
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Every comma splits, so empty fields count. "(1,2,3)" gives three fields, "(1,2,)" gives
    // three with an empty last that then fails, and "(1 2 3)" gives one and fails.
    while (true) {
        const std::size_t comma = inside.find(',', start);
        fields.push_back(inside.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() != 3)
        return std::nullopt;
    std::uint32_t channels[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<std::uint32_t> channel = rgbChannel(fields[i]);
        if (!channel)
            return std::nullopt;
        channels[i] = *channel;
    }
    return makeColor(0xff, channels[0], channels[1], channels[2]);
}

// Judged by the tag's end, so that an element whose attributes were dropped half-read still closes.
bool selfClosing(std::string_view tag)
{
    // end starts at the index of the closing '>' and backs over white space before it, so "<g/>"
    // and "<g / >" both close themselves. The end > 1 test keeps the opening '<' from counting as
    // the slash.
    std::size_t end = tag.size() - 1;
    while (end > 0 && isSpace(tag[end - 1]))
        --end;
    return end > 1 && tag[end - 1] == '/';
}

// Tag attributes first, then the declarations of the first style attribute.
void readAttributes(TextTokenizer& body, SvgElement& element)
{
    while (true) {
        // Reading stops when no token is left or the next token is a slash.
        const std::string_view ahead = body.next(true, "_-:");
        if (ahead.empty() || ahead == "/")
            return;
        const std::string_view name = body.next(false, "_-:");
        const std::string_view value = body.next(false, "_:") == "=" ? body.nextBalanced("\"", "\"", true) : "";
        // A name without an equals sign and a quoted value drops every attribute read so far,
        // including earlier valid ones. The element itself is still kept.
        if (value.empty()) {
            element.attributes.clear();
            return;
        }
        // The quotes are cut off the value. The stored views point into the tag text.
        element.attributes.emplace_back(name, value.substr(1, value.size() - 2));
    }
}

void appendStyleDeclarations(SvgElement& element)
{
    const std::string_view style = attribute(element, "style");
    if (style.empty())
        return;
    TextTokenizer declarations(style);
    std::string_view name = declarations.next(false, "_-");
    while (!name.empty()) {
        // A name not followed by a colon ends the reading, and declarations already appended stay.
        if (declarations.next(false, "_") != ":")
            return;
        // The value runs from after the colon, past leading white space, to the next semicolon or
        // the end of the style. White space before the semicolon stays in it, and "fill:;" gives
        // an empty value.
        std::size_t start = declarations.getCursor();
        while (start < style.size() && isSpace(style[start]))
            ++start;
        std::size_t end = style.size();
        if (declarations.find(";"))
            end = declarations.getTokenStart();
        // These come after the tag's own attributes, and attribute returns the first match, so a
        // declaration never overrides a tag attribute of the same name.
        element.attributes.emplace_back(name, style.substr(start, std::max(start, end) - start));
        // A last declaration without a semicolon ends the loop here.
        if (end == style.size())
            return;
        name = declarations.next(false, "_-");
    }
}

// Turns SVG path data into an even-odd Path, one command letter at a time. position is the read
// cursor into data and previous is the last command letter run. reflection is the offset from the
// last control point to the last end point, which S, s, T and t mirror.
class PathDataReader {
public:
    explicit PathDataReader(std::string_view data)
        : data(data)
    {
        path.setFillRule(Path::FillRule::evenOdd);
    }

    Path read()
    {
        // Any character other than white space is taken as a command letter. An unknown letter, or
        // numbers left over after a command that reads a fixed count, as in "M0 0 10 10", make the
        // whole path empty.
        while (position < data.size()) {
            const char command = data[position];
            if (isSpace(command)) {
                ++position;
                continue;
            }
            ++position;
            if (!runCommand(command)) {
                Path empty;
                empty.setFillRule(Path::FillRule::evenOdd);
                return empty;
            }
            // previous is updated once per command letter, after all of its repeated parameter
            // sets.
            previous = command;
        }
        return path;
    }

private:
    float number() { return readSvgNumber(data, position); }
    Point point()
    {
        // Reads x and then y, and each read consumes the separators after its number.
        const float x = number();
        return { x, number() };
    }
    bool repeats() const
    {
        // A further parameter set starts with a minus, point or digit, and lets one letter draw
        // several segments: "L1 1 2 2" draws two lines. A plus sign does not count.
        return position < data.size() && std::string_view("-,.0123456789").find(data[position]) != std::string_view::npos;
    }
    bool previousWasCubic() const { return std::string_view("CScs").find(previous) != std::string_view::npos; }
    bool previousWasQuad() const { return std::string_view("QTqt").find(previous) != std::string_view::npos; }

    void rQuad(Point control, Point end)
    {
        // Relative control and end points are all offsets from the point where the segment starts,
        // as SVG's lower-case commands define.
        const Point last = path.lastPoint();
        path.quadTo(last + control, last + end);
    }
    void rCubic(Point control1, Point control2, Point end)
    {
        const Point last = path.lastPoint();
        path.cubicTo(last + control1, last + control2, last + end);
    }

    bool runCommand(char command)
    {
        switch (command) {
        case 'M':
            path.moveTo(point());
            return true;
        case 'm':
            path.moveTo(path.lastPoint() + point());
            return true;
        case 'H':
            // H keeps the current y and V keeps the current x.
            path.lineTo({ number(), path.lastPoint().y });
            return true;
        case 'h':
            path.lineTo(path.lastPoint() + Point { number(), 0 });
            return true;
        case 'V': {
            const float x = path.lastPoint().x;
            path.lineTo({ x, number() });
            return true;
        }
        case 'v':
            path.lineTo(path.lastPoint() + Point { 0, number() });
            return true;
        case 'Z':
        case 'z':
            path.close();
            return true;
        // A and a read no parameters and draw nothing.
        case 'A':
        case 'a':
            return true;
        case 'L':
        case 'l':
        case 'C':
        case 'c':
        case 'S':
        case 's':
        case 'Q':
        case 'q':
        case 'T':
        case 't':
            // These letters repeat their segment while more numbers follow. M, H and V and their
            // lower-case forms read one parameter set only.
            do
                segment(command);
            while (repeats());
            return true;
        // Any other character, including a stray number, makes read give up the whole path.
        default:
            return false;
        }
    }

    void segment(char command)
    {
        switch (command) {
        case 'L':
            path.lineTo(point());
            break;
        case 'l':
            path.lineTo(path.lastPoint() + point());
            break;
        case 'C': {
            const Point c1 = point();
            const Point c2 = point();
            const Point end = point();
            path.cubicTo(c1, c2, end);
            // With c2 at (8,0) and the end at (10,0), reflection is (2,0), so a following S puts
            // its first control point at (12,0), the mirror of c2.
            reflection = end - c2;
            break;
        }
        case 'c': {
            const Point c1 = point();
            const Point c2 = point();
            const Point end = point();
            rCubic(c1, c2, end);
            // Both points are relative to the same start, so their difference equals the absolute
            // one.
            reflection = end - c2;
            break;
        }
        case 'S': {
            const Point c1 = previousWasCubic() ? path.lastPoint() + reflection : path.lastPoint();
            const Point c2 = point();
            const Point end = point();
            path.cubicTo(c1, c2, end);
            reflection = end - c2;
            break;
        }
        case 's': {
            // Relative to the start, the mirrored control point is reflection itself. Without a
            // preceding cubic it is the start point, an offset of zero.
            const Point c1 = previousWasCubic() ? reflection : Point {};
            const Point c2 = point();
            const Point end = point();
            rCubic(c1, c2, end);
            reflection = end - c2;
            break;
        }
        case 'Q': {
            const Point control = point();
            const Point end = point();
            path.quadTo(control, end);
            reflection = end - control;
            break;
        }
        case 'q': {
            const Point control = point();
            const Point end = point();
            rQuad(control, end);
            reflection = end - control;
            break;
        }
        case 'T': {
            const Point control = previousWasQuad() ? path.lastPoint() + reflection : path.lastPoint();
            const Point end = point();
            path.quadTo(control, end);
            // T stores its computed control point, so a chain of T commands keeps mirroring.
            reflection = end - control;
            break;
        }
        case 't': {
            // As for s: reflection itself relative to the start, or zero without a preceding
            // quadratic.
            const Point control = previousWasQuad() ? reflection : Point {};
            const Point end = point();
            rQuad(control, end);
            reflection = end - control;
            break;
        }
        default:
            break;
        }
    }

    std::string_view data;
    std::size_t position = 0;
    Path path;
    Point reflection;
    char previous = 0;
};

// Builds the outline and own colours of one drawing element. Any other name, such as g or svg,
// gives nothing, and group attributes are applied later by parseSvg.
std::optional<VectorShape> elementShape(const SvgElement& element)
{
    VectorShape shape;
    const std::string_view name = element.name;
    if (name == "path") {
        shape.path = PathDataReader(attribute(element, "d")).read();
    } else if (name == "rect") {
        const float x = numberAttribute(element, "x");
        const float y = numberAttribute(element, "y");
        // The rectangle is built from its corners: x=2 with width=5 gives a right edge at 7.
        const Rect rect { x, y, x + numberAttribute(element, "width"), y + numberAttribute(element, "height") };
        // rx and ry stand in for each other when only one is given, so rx="4" alone gives 4 by 4
        // corners. With neither, both read 0 and a plain rectangle is added.
        const float rx = numberAttribute(element, hasAttribute(element, "rx") ? "rx" : "ry");
        const float ry = numberAttribute(element, hasAttribute(element, "ry") ? "ry" : "rx");
        if (rx == 0 && ry == 0)
            shape.path.addRect(rect);
        else
            shape.path.addRoundRect(rect, rx, ry);
    } else if (name == "circle") {
        // The centre attributes of SVG; files of the older x and y form still read.
        const float x = numberAttribute(element, hasAttribute(element, "cx") ? "cx" : "x");
        const float y = numberAttribute(element, hasAttribute(element, "cy") ? "cy" : "y");
        shape.path.addCircle({ x, y }, numberAttribute(element, "r"));
    } else if (name == "polygon") {
        shape.path = parseSvgPoints(attribute(element, "points"));
        // Polygons close back to their first point; polylines stay open.
        shape.path.close();
    } else if (name == "polyline") {
        shape.path = parseSvgPoints(attribute(element, "points"));
    } else {
        return std::nullopt;
    }
    // A missing or unreadable fill leaves fill empty, and applyGroupAttributes then takes one from
    // an enclosing group.
    shape.fill = parseSvgColour(attribute(element, "fill"));
    if (const std::optional<Paint> stroke = parseSvgColour(attribute(element, "stroke")))
        shape.stroke = Paint::stroke(stroke->color, 0);
    return shape;
}

} // namespace

// Reads one number at position and moves past it and any commas and white space after it, so
// consecutive calls walk through "10,20 30". Only a minus, digits and one point are taken, with no
// plus sign or exponent, so "1e3" stops before the e. A second point starts a new number: "1.5.5"
// reads 1.5 and then 0.5. With no number there, 0 is returned and only separators are skipped.
float readSvgNumber(std::string_view text, std::size_t& position)
{
    const auto separator = [&text](std::size_t at) { return at < text.size() && (text[at] == ',' || isSpace(text[at])); };
    while (separator(position))
        ++position;
    const std::size_t start = position;
    if (position < text.size() && text[position] == '-')
        ++position;
    while (position < text.size() && isDigit(text[position]))
        ++position;
    if (position < text.size() && text[position] == '.') {
        ++position;
        while (position < text.size() && isDigit(text[position]))
            ++position;
    }
    // A lone "-" or "." is consumed but reads 0.
    const float value = position > start ? leadingNumber(text.substr(start, position - start)) : 0.0f;
    while (separator(position))
        ++position;
    return value;
}

Path parseSvgPoints(std::string_view text)
{
    // The first pair always opens the path, so empty text gives a move to (0,0).
    Path path;
    path.setFillRule(Path::FillRule::evenOdd);
    std::size_t position = 0;
    const float x = readSvgNumber(text, position);
    path.moveTo({ x, readSvgNumber(text, position) });
    while (position < text.size()) {
        const std::size_t before = position;
        // An odd count of numbers reads the missing y as 0: "0,0 10" adds a line to (10,0).
        const float nextX = readSvgNumber(text, position);
        const float nextY = readSvgNumber(text, position);
        // A character that is no number would otherwise hold the reading in place for ever.
        if (position == before)
            break;
        path.lineTo({ nextX, nextY });
    }
    return path;
}

std::optional<Paint> parseSvgColour(std::string_view value)
{
    // Recognises #rgb and #rrggbb, rgb(r,g,b) with integer channels, and the name white. Every
    // other value, including other colour names and none, gives nothing.
    if (value.empty())
        return std::nullopt;
    TextTokenizer tokens(value);
    const std::string_view first = tokens.next(false, "_");
    std::optional<Color> colour;
    if (first == "#")
        colour = hexColour(tokens.next(false, "_"));
    else if (first == "rgb")
        colour = rgbColour(tokens.nextBalanced("(", ")", true));
    else if (first == "white")
        colour = 0xffffffff;
    if (!colour)
        return std::nullopt;
    // The colour comes back as a fill paint; stroke readers take only its colour.
    return Paint::fill(*colour);
}

void applyGroupAttributes(const std::vector<SvgElement>& stack, VectorShape& shape)
{
    // Walks the open elements from the innermost out. The nearest group's matrix is applied first
    // and each outer group's after it, and the nearest group with a readable fill or stroke
    // supplies it. Elements on the stack that are not g are passed over.
    for (auto group = stack.rbegin(); group != stack.rend(); ++group) {
        if (group->name != "g")
            continue;
        if (const std::optional<Matrix> matrix = groupMatrix(attribute(*group, "transform")))
            shape.path.transform(*matrix);
        if (!shape.fill)
            shape.fill = parseSvgColour(attribute(*group, "fill"));
        if (!shape.stroke)
            if (const std::optional<Paint> stroke = parseSvgColour(attribute(*group, "stroke")))
                shape.stroke = Paint::stroke(stroke->color, 0);
    }
}

VectorImage parseSvg(const std::string& bytes)
{
    VectorImage image;
    std::vector<SvgElement> stack;
    TextTokenizer text(bytes);
    while (true) {
        // An empty tag ends reading and returns the image so far. Elements still open at that
        // point are not an error.
        const std::string_view tag = text.nextBalanced("<", ">", true);
        if (tag.empty())
            return image;
        TextTokenizer body(tag.substr(1, tag.size() - 2));
        const std::string_view first = body.next(false, "_");
        // Tags whose first token is ! or ? are skipped without touching the stack.
        if (first == "!" || first == "?")
            continue;
        if (first == "/") {
            // A closing tag must name the innermost open element. A mismatch, or a closing tag
            // with nothing open, discards the whole image.
            if (stack.empty() || body.next(false, "_") != stack.back().name)
                return {};
            stack.pop_back();
            continue;
        }
        SvgElement element { tag, first, {} };
        readAttributes(body, element);
        appendStyleDeclarations(element);
        if (element.name == "svg") {
            const std::optional<std::pair<float, float>> size = viewBoxSize(attribute(element, "viewBox"));
            // The svg element must not sit inside another open element and needs a readable
            // viewBox, or the whole image is discarded. A second top-level svg after the first has
            // closed replaces the size.
            if (!stack.empty() || !size)
                return {};
            image.width = size->first;
            image.height = size->second;
        } else if (std::optional<VectorShape> shape = elementShape(element)) {
            applyGroupAttributes(stack, *shape);
            image.shapes.push_back(std::move(*shape));
        }
        // Only elements with content are pushed, so a self-closing group affects no later shape.
        // Other elements such as defs or title are pushed only so that their closing tags match.
        if (!selfClosing(tag))
            stack.push_back(std::move(element));
    }
}

} // namespace vld
