/*
 * Reads tokens from a borrowed text by moving a cursor, keeping the start of the last token and a
 * count of the newlines passed. next does the scanning, and find jumps ahead by substring.
 * nextBalanced runs next on a copy and copies that state back only when the open token is matched.
 */
#include "common/ui/TextTokenizer.h"

namespace vld {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isWordChar(char c, std::string_view wordChars)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || wordChars.find(c) != std::string_view::npos;
}

} // namespace

std::string_view TextTokenizer::next(bool peek, std::string_view wordChars)
{
    // Works on locals so that peek can return the token without moving.
    std::size_t position = cursor;
    std::size_t lines = line;
    while (position < text.size() && isSpace(text[position])) {
        if (text[position] == '\n')
            ++lines;
        ++position;
    }
    const std::size_t start = position;
    // At the end start equals the text size and the token comes back empty.
    if (position < text.size()) {
        if (isWordChar(text[position], wordChars)) {
            while (position < text.size() && isWordChar(text[position], wordChars))
                ++position;
        } else {
            const std::string_view rest = text.substr(position, 2);
            position += (rest == "//" || rest == "/*" || rest == "*/") ? 2 : 1;
        }
    }
    if (!peek) {
        tokenStart = start;
        cursor = position;
        line = lines;
    }
    return text.substr(start, position - start);
}

bool TextTokenizer::find(std::string_view needle)
{
    const std::size_t found = text.find(needle, cursor);
    if (found == std::string_view::npos)
        return false;
    tokenStart = found;
    cursor = found + needle.size();
    return true;
}

std::string_view TextTokenizer::nextBalanced(std::string_view open, std::string_view close, bool commentsLiteral)
{
    TextTokenizer copy = *this;
    // Word characters include '_', so open and close must each be a single token as next reads it,
    // such as "{" or a word.
    if (open.empty() || copy.next(false, "_") != open)
        return {};
    const std::size_t openStart = copy.tokenStart;
    int depth = 1;
    bool lineComment = false;
    bool blockComment = false;
    std::size_t lineCommentLine = 0;
    while (true) {
        const std::string_view token = copy.next(false, "_");
        if (token.empty())
            return {};
        // A line comment ends at the first token on a later line; copy.line has already counted
        // the newline.
        if (lineComment && copy.line > lineCommentLine)
            lineComment = false;
        if (token == "//") {
            if (!blockComment && !lineComment) {
                lineComment = true;
                lineCommentLine = copy.line;
            }
            continue;
        }
        if (token == "/*") {
            if (!lineComment)
                blockComment = true;
            continue;
        }
        if (token == "*/") {
            if (!lineComment)
                blockComment = false;
            continue;
        }
        if (!commentsLiteral && (lineComment || blockComment))
            continue;
        // Example: "{ a { b } }" with open "{" and close "}" takes depth 1, 2, 1, 0 and returns
        // the whole text.
        if (token == close)
            --depth;
        else if (token == open)
            ++depth;
        if (depth == 0) {
            *this = copy;
            // tokenStart points at the open token, not at the close just read.
            tokenStart = openStart;
            return text.substr(openStart, cursor - openStart);
        }
    }
}

} // namespace vld
