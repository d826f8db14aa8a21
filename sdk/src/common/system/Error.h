#pragma once
// Failures as values: a message, context entries, an owned cause chain and
// the source location where the failure was detected.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

namespace vld {

using ErrorEntry = std::pair<std::wstring, std::wstring>;
using ErrorContext = std::vector<ErrorEntry>;

class Error {
public:
    // The empty error: no entries, no cause.
    explicit Error(std::source_location location = std::source_location::current());
    Error(std::wstring message, std::source_location location = std::source_location::current());
    Error(std::wstring message, ErrorContext context,
          std::source_location location = std::source_location::current());
    // Context pairs alone, without a "Message" entry (transfer failures).
    Error(ErrorContext context, std::source_location location = std::source_location::current());

    Error(const Error& other);
    Error(Error&& other) noexcept = default;
    Error& operator=(const Error& other);
    Error& operator=(Error&& other) noexcept = default;
    ~Error() = default;

    const ErrorContext& getEntries() const { return entries; }
    void addEntry(std::wstring key, std::wstring value);
    // The message entry's value, empty when there is none.
    std::wstring getMessage() const;

    const Error* getCause() const { return cause.get(); }
    void setCause(const Error& newCause);
    Error& withCause(const Error& newCause) &;
    Error&& withCause(const Error& newCause) &&;

    bool isEmpty() const { return entries.empty() && !cause; }

    std::uint32_t getLine() const { return line; }
    std::uint32_t getColumn() const { return column; }
    const char* getFile() const { return file; }
    const char* getFunction() const { return function; }

    // The log form: "[ src-path:line ]", the message, indented context, then the cause.
    std::wstring toString() const;

private:
    void setLocation(const std::source_location& location);

    ErrorContext entries;
    std::unique_ptr<Error> cause;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    const char* file = "";
    const char* function = "";
};

// The part of a compiled-in source path from the folder that holds "src" (or "generated") on.
std::string shortSourcePath(const std::string& path);

} // namespace vld
