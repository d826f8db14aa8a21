#pragma once
// Names that arrive in the catalogue (product ids, file names, package names,
// dependency ids) end up in paths and addresses, so they are checked and
// escaped before use.

#include <string>

namespace vld {

// One plain path element: not empty, not "." or "..", no "/", "\" or NUL.
bool isPlainPathElement(const std::wstring& name);

// "files/releases/" + the package name, percent-encoded as one path segment.
std::wstring packageServerPath(const std::wstring& package);

} // namespace vld
