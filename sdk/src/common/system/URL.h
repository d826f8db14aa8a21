#pragma once
// The address of a request, scheme included, as one wide text; libcurl gets
// it in UTF-8.

#include <string>

namespace vld {

class URL {
public:
    explicit URL(std::wstring text)
        : address(std::move(text))
    {
    }

    const std::wstring& text() const { return address; }
    std::string utf8() const;
    bool isHttps() const;

private:
    std::wstring address;
};

} // namespace vld
