#pragma once
// A cursor over a text it does not own that reads tokens: runs of word
// characters (ASCII letters and digits plus the characters a call names), the
// marks "//", "/*" and "*/", or single other characters. White space
// separates tokens. Character classes are ASCII, whatever the locale.

#include <cstddef>
#include <string_view>

namespace vld {

class TextTokenizer {
public:
    explicit TextTokenizer(std::string_view text)
        : text(text)
    {
    }

    // The next token, empty at the end; peek leaves the cursor where it was.
    std::string_view next(bool peek, std::string_view wordChars);
    // Moves past the next occurrence of needle; false, and no move, when there is none.
    bool find(std::string_view needle);
    // The text from the next token, which must be open, to its matching close,
    // both included; empty, and no move, when the next token is not open or the
    // text ends first. Comment marks keep a comment state; unless
    // commentsLiteral, tokens inside comments are not counted.
    std::string_view nextBalanced(std::string_view open, std::string_view close, bool commentsLiteral);

    std::size_t getTokenStart() const { return tokenStart; }
    std::size_t getCursor() const { return cursor; }
    std::size_t getLine() const { return line; }

private:
    std::string_view text;
    std::size_t tokenStart = 0;
    std::size_t cursor = 0;
    std::size_t line = 0;
};

} // namespace vld
