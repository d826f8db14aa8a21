/*
 * Turns Wexon text into a Node tree without recursion. go keeps each open container on stack and,
 * in keys, the key of each member whose value is still being read. Each loop step skips air, reads
 * a key when an object wants one, and then does one of three things. It opens a container, closes
 * one, or reads a scalar and attaches it to the innermost container. parseAtom reads bare or
 * quoted scalars, and escapes go through parseEscape, parseHex and encodeUtf8.
 */
#include "common/wexon/Parser.h"

namespace vld::wexon {

namespace {

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDelimiter(int c)
{
    switch (c) {
    // -1 is endOfInput, so a bare atom also stops at the end of the text.
    case -1:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '"':
    case '\'':
    case ',':
    case '/':
    case ':':
    case '=':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

bool isHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

Parser::Parser(std::string_view text)
    : input(text)
{
}

int Parser::peek() const
{
    // Bytes widen as unsigned, 0 to 255, so none can equal endOfInput.
    return position < input.size() ? static_cast<unsigned char>(input[position]) : endOfInput;
}

void Parser::take()
{
    // A take at the end does nothing, so loops that stop on endOfInput may call it freely.
    if (position < input.size())
        ++position;
}

Result<char> Parser::next()
{
    // Used inside quoted strings, so a missing closing quote fails here.
    if (position >= input.size())
        return Error(L"Unexpected end of file");
    return input[position++];
}

bool Parser::innermostIsArray() const
{
    return !stack.empty() && stack.back().isArray();
}

bool Parser::innermostIsObject() const
{
    return !stack.empty() && stack.back().isObject();
}

Result<Node> Parser::go()
{
    bool expectingKey = false;
    for (;;) {
        // Commas are skipped anywhere in an array, but in an object only before a key, never
        // between a key and its value; at top level they are not skipped.
        const bool commasAreAir = innermostIsArray() || (innermostIsObject() && expectingKey);
        if (auto air = skipAir(commasAreAir); !air)
            return std::move(air).error();

        if (expectingKey && peek() != '}') {
            auto key = parseAtom();
            if (!key)
                return std::move(key).error();
            // The key waits on keys until its value completes, which may be after a whole nested
            // container.
            keys.push_back(std::move(key).value());
            if (auto air = skipAir(false); !air)
                return std::move(air).error();
            if (auto separator = expect('=', ':'); !separator)
                return std::move(separator).error();
            if (auto air = skipAir(false); !air)
                return std::move(air).error();
            expectingKey = false;
        }
        Node completed;
        const int c = peek();
        // With 512 containers open, the next opening bracket fails instead of growing the stack.
        if ((c == '[' || c == '{') && stack.size() == maximumDepth)
            return Error(L"Nesting too deep");
        if (c == '[') {
            take();
            stack.emplace_back().asArray();
            expectingKey = false;
            continue;
        }
        if (c == '{') {
            take();
            stack.emplace_back().asObject();
            expectingKey = true;
            continue;
        }
        if (c == ']') {
            if (!innermostIsArray())
                return Error(L"Unexpected ']'");
            take();
            completed = std::move(stack.back());
            stack.pop_back();
        } else if (c == '}') {
            if (!innermostIsObject())
                return Error(L"Unexpected '}'");
            take();
            // "{a = }": the unfinished member is dropped with its key, so the
            // key can never pair with a value of an enclosing object.
            if (!expectingKey)
                keys.pop_back();
            completed = std::move(stack.back());
            stack.pop_back();
        } else {
            auto atom = parseAtom();
            if (!atom)
                return std::move(atom).error();
            completed = Node(std::move(atom).value());
        }

        // The first complete top-level value ends parsing; text after it is never read.
        if (stack.empty())
            return completed;
        if (innermostIsArray()) {
            stack.back().asArray().push_back(std::move(completed));
            expectingKey = false;
        } else {
            std::string key = std::move(keys.back());
            keys.pop_back();
            // A duplicate key keeps its first value: in {a=1 a=2} a is "1".
            stack.back().asObject().try_emplace(std::move(key), std::move(completed));
            expectingKey = true;
        }
    }
}

Result<> Parser::skipAir(bool commasAllowed)
{
    for (;;) {
        // A run of commas is air, so [a,,b] holds two items.
        while (commasAllowed && peek() == ',')
            take();
        if (isBlank(peek())) {
            take();
            continue;
        }
        if (peek() != '/')
            return {};
        take();
        if (peek() == '/') {
            take();
            skipLineComment();
        } else if (peek() == '*') {
            take();
            skipBlockComment();
        } else {
            // A slash followed by neither / nor * starts no comment and fails.
            return Error(L"Unexpected character: '/'");
        }
    }
}

void Parser::skipLineComment()
{
    while (peek() != endOfInput && peek() != '\n')
        take();
    // Also consumes the newline; at end of input this take does nothing.
    take();
}

void Parser::skipBlockComment()
{
    int depth = 1;
    while (depth > 0 && peek() != endOfInput) {
        const int c = peek();
        take();
        if (c == '*' && peek() == '/') {
            take();
            --depth;
        } else if (c == '/' && peek() == '*') {
            take();
            ++depth;
        }
    }
}

Result<std::string> Parser::parseAtom()
{
    if (peek() == endOfInput)
        return Error(L"Unexpected end of file");
    const int quote = peek();
    if (quote != '"' && quote != '\'') {
        if (isDelimiter(quote))
            return Error(L"Expected non-delimiter");
        std::string atom;
        // Copied byte for byte up to the next delimiter, so a:b splits into a and b.
        while (!isDelimiter(peek())) {
            atom.push_back(static_cast<char>(peek()));
            take();
        }
        return atom;
    }
    take();
    std::string atom;
    for (;;) {
        // Only the opening quote kind closes the string, so 'say "hi"' keeps its double quotes,
        // and raw newlines stay too.
        if (peek() == quote) {
            take();
            return atom;
        }
        auto c = next();
        if (!c)
            return std::move(c).error();
        if (c.value() != '\\') {
            atom.push_back(c.value());
            continue;
        }
        auto escaped = parseEscape();
        if (!escaped)
            return std::move(escaped).error();
        // An escape can add several bytes, since code points are written as UTF-8.
        atom += escaped.value();
    }
}

Result<> Parser::expect(char expected)
{
    // Widened like peek, so bytes above 127 compare equal.
    if (peek() != static_cast<unsigned char>(expected))
        return Error(L"Expected '" + std::wstring(1, static_cast<wchar_t>(expected)) + L"'");
    take();
    return {};
}

Result<> Parser::expect(char first, char second)
{
    if (peek() != static_cast<unsigned char>(first) && peek() != static_cast<unsigned char>(second))
        return Error(L"Expected '" + std::wstring(1, static_cast<wchar_t>(first)) + L"' or '" +
                     std::wstring(1, static_cast<wchar_t>(second)) + L"'");
    take();
    return {};
}

Result<std::string> Parser::parseEscape()
{
    // Runs just after the backslash was consumed; the letter is taken only once it is known valid.
    const int c = peek();
    char single = 0;
    switch (c) {
    case '"':
    case '\'':
    case '/':
    case '\\':
        single = static_cast<char>(c);
        break;
    case 'b':
        single = '\b';
        break;
    case 'f':
        single = '\f';
        break;
    case 'n':
        single = '\n';
        break;
    case 'r':
        single = '\r';
        break;
    case 't':
        single = '\t';
        break;
    case 'v':
        single = '\v';
        break;
    case '0':
        take();
        return std::string(1, '\0');
    case 'x':
        take();
        // Two digits name a code point, not a byte: \xE9 becomes the two bytes C3 A9.
        return parseHexEscape(2);
    case 'u':
        take();
        return peek() == '{' ? parseDelimitedHexEscape() : parseHexEscape(4);
    default:
        return Error(L"Invalid escape sequence");
    }
    take();
    return std::string(1, single);
}

Result<std::string> Parser::parseHexEscape(int count)
{
    char digits[4];
    for (int i = 0; i < count; ++i) {
        if (!isHexDigit(peek()))
            return Error(L"Expected hex digit");
        digits[i] = static_cast<char>(peek());
        take();
    }
    auto value = parseHex(digits, static_cast<std::size_t>(count));
    if (!value)
        return std::move(value).error();
    return encodeUtf8(value.value());
}

Result<std::string> Parser::parseDelimitedHexEscape()
{
    if (auto brace = expect('{'); !brace)
        return std::move(brace).error();
    char digits[6];
    std::size_t count = 0;
    while (peek() != '}') {
        if (!isHexDigit(peek()))
            return Error(L"Expected hex digit");
        // Checked before storing, so a seventh digit fails before it is written.
        if (count == 6)
            return Error(L"Unicode escape sequence too long");
        digits[count++] = static_cast<char>(peek());
        take();
    }
    take();
    // Empty braces reach parseHex with count 0 and fail there.
    auto value = parseHex(digits, count);
    if (!value)
        return std::move(value).error();
    return encodeUtf8(value.value());
}

Result<std::uint32_t> Parser::parseHex(const char* digits, std::size_t count)
{
    // Eight hex digits fill 32 bits exactly, so value cannot overflow.
    if (count == 0 || count > 8)
        return Error(L"Internal error when parsing hex");
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = digits[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return Error(L"Internal error when parsing hex");
        // The digits 1F600 build up to 0x1F600.
        value = value << 4 | digit;
    }
    return value;
}

Result<std::string> Parser::encodeUtf8(std::uint32_t codePoint)
{
    std::string out;
    // The range picks the byte count: 0x20AC lies between 0x800 and 0xFFFF, so it becomes E2 82
    // AC. Values above 0x10FFFF fail.
    if (codePoint <= 0x7F) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint <= 0x7FF) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        return Error(L"Unicode out of range.");
    }
    return out;
}

Result<Node> decode(std::string_view text)
{
    // The parser only views text, which must outlive the call; the returned Node owns copies of
    // every string.
    Parser parser(text);
    return parser.go();
}

} // namespace vld::wexon
