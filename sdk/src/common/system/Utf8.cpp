/*
 * Converts between wide text and UTF-8, one wchar_t per code point both ways, and frames UTF-8
 * lines on byte streams. Bad input is never rejected: an unencodable wchar_t or an ill-formed byte
 * sequence becomes U+FFFD.
 */
#include "common/system/Utf8.h"

namespace vld {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isValidCodePoint(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void appendCodePoint(std::string& out, char32_t c)
{
    // Surrogates D800–DFFF and values past 10FFFF have no UTF-8 form, so each such wchar_t yields
    // the three bytes of U+FFFD.
    if (!isValidCodePoint(c))
        c = replacementCharacter;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // E.g. U+00E9: 0xC0|(0xE9>>6) gives 0xC3, then 0x80|(0xE9&0x3F) gives 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::string toUtf8(const wchar_t* text, std::size_t length)
{
    std::string out;
    // At least one byte comes out per wchar_t, so length is a lower bound.
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        appendCodePoint(out, static_cast<char32_t>(text[i]));
    return out;
}

std::string toUtf8(std::wstring_view text)
{
    return toUtf8(text.data(), text.size());
}

// Decodes with the "maximal subpart" rule of the Unicode standard: each
// ill-formed subsequence yields exactly one replacement character.
std::wstring fromUtf8(const char* bytes, std::size_t length)
{
    std::wstring out;
    // Each step consumes at least one byte and appends one character, so length is an upper bound.
    out.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        std::size_t need = 0;
        char32_t c = 0;
        unsigned char low = 0x80, high = 0xBF;
        // Leads 0x80–0xC1 and 0xF5–0xFF begin no well-formed sequence and fall to the else branch,
        // costing one replacement per byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            c = lead & 0x0F;
            // Narrowing the first continuation byte rejects overlong forms under E0 and surrogates
            // under ED.
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            c = lead & 0x07;
            // Likewise F0 rejects overlong forms and F4 caps the result at U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            out.push_back(static_cast<wchar_t>(replacementCharacter));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            if (j >= length) {
                complete = false;
                break;
            }
            const unsigned char byte = p[j];
            const unsigned char min = k == 0 ? low : 0x80;
            const unsigned char max = k == 0 ? high : 0xBF;
            if (byte < min || byte > max || !isContinuation(byte)) {
                complete = false;
                break;
            }
            c = (c << 6) | (byte & 0x3F);
        }
        out.push_back(static_cast<wchar_t>(complete ? c : replacementCharacter));
        // The byte that broke the sequence is kept for the next lead test: E2 82 41 gives U+FFFD
        // then 'A'; a sequence cut off by the end gives one U+FFFD.
        i = j;
    }
    return out;
}

std::wstring fromUtf8(std::string_view bytes)
{
    return fromUtf8(bytes.data(), bytes.size());
}

std::wstring readLine(std::istream& stream)
{
    std::string bytes;
    std::istream::sentry ok(stream, true);
    if (!ok)
        return {};
    std::streambuf* buffer = stream.rdbuf();
    using Traits = std::char_traits<char>;
    for (;;) {
        const Traits::int_type next = buffer->sbumpc();
        if (Traits::eq_int_type(next, Traits::eof())) {
            // Input ending mid-line still yields that line with only eofbit; failbit needs nothing
            // read at all, which stops the usual read loop.
            stream.setstate(bytes.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
            return fromUtf8(bytes);
        }
        const char c = Traits::to_char_type(next);
        if (c == '\r' || c == '\n')
            break;
        bytes.push_back(c);
    }
    // Every CR and LF after the break is consumed, so CRLF is one break and blank lines vanish:
    // "a\r\n\r\nb" reads as "a" then "b".
    for (;;) {
        const Traits::int_type next = buffer->sgetc();
        if (Traits::eq_int_type(next, Traits::eof()))
            break;
        const char c = Traits::to_char_type(next);
        if (c != '\r' && c != '\n')
            break;
        buffer->sbumpc();
    }
    return fromUtf8(bytes);
}

void writeLine(std::ostream& stream, const std::wstring& text)
{
    const std::string bytes = toUtf8(text);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.put('\n');
}

void appendUtf8(std::wostream& stream, const std::string& utf8)
{
    // Decoded first, so the wide stream gets characters, not bytes.
    stream << fromUtf8(utf8);
}

} // namespace vld
