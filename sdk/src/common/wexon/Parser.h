#pragma once
// Decodes Wexon, a lenient relative of JSON: optional quotes and commas,
// "=" or ":" after keys, nested block comments and line comments. Every
// scalar becomes a string of its text. Reads one byte at a time, keeps open
// containers on its own stack and stops after the first complete value.

#include "common/system/Result.h"
#include "common/wexon/Node.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vld::wexon {

class Parser {
public:
    // Replies come from the network: deeper nesting fails with "Nesting too deep".
    static constexpr std::size_t maximumDepth = 512;

    explicit Parser(std::string_view text);

    Result<Node> go();

private:
    static constexpr int endOfInput = -1;

    int peek() const;
    Result<char> next();
    void take();

    Result<> skipAir(bool commasAllowed);
    void skipLineComment();
    void skipBlockComment();
    Result<std::string> parseAtom();
    Result<> expect(char expected);
    Result<> expect(char first, char second);
    Result<std::string> parseEscape();
    Result<std::string> parseHexEscape(int count);
    Result<std::string> parseDelimitedHexEscape();
    static Result<std::uint32_t> parseHex(const char* digits, std::size_t count);
    static Result<std::string> encodeUtf8(std::uint32_t codePoint);

    bool innermostIsArray() const;
    bool innermostIsObject() const;

    std::string_view input;
    std::size_t position = 0;
    std::vector<Node> stack;
    std::vector<std::string> keys;
};

Result<Node> decode(std::string_view text);

} // namespace vld::wexon
