#pragma once
// Session ids, install ids and e-mail addresses travel in request addresses.
// They are credentials and personal data, so every address that reaches the
// log or an Error has their values replaced by "***".

#include <string>

namespace vld {

// Masks the value of each "session_id", "install_id" and "email" query
// parameter (a name right after "?" or "&") anywhere in the text; everything
// else stays as it is.
std::wstring maskUrlCredentials(const std::wstring& text);

} // namespace vld
