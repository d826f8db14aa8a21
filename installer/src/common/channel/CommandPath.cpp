/*
 * Turns a command's path token into the form the kernel reads, and refuses it unless it is
 * absolute and free of "..", with a message that quotes the token.
 */
#include "common/channel/CommandPath.h"

#include "common/system/FileOperations.h"
#include "common/system/TextHelpers.h"

namespace fs = boost::filesystem;

namespace vld {

bool commandPath(const std::wstring& token, fs::path& clean, std::wstring& message)
{
    clean = plainPath(fs::path(token));
    if (!clean.is_absolute()) {
        message = L"Absolute path required, got: '" + quoted(token) + L"'. Please check installation folders.";
        return false;
    }
    // Every element of the cleaned path is compared, so a ".." anywhere fails the path, even where
    // the result would stay absolute.
    for (const fs::path& element : clean) {
        if (element == "..") {
            message = L"Relative path elements are not allowed, got: '" + quoted(token)
                + L"'. Please check installation folders.";
            return false;
        }
    }
    return true;
}

} // namespace vld
