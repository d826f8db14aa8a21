#pragma once
// The three texts of the error dialog, built from an error chain.

#include "common/system/Error.h"

#include <string>

namespace vld {

struct ErrorReport {
    std::wstring message;  // every message of the chain, one per line
    std::wstring details;  // per level: location and context, then the version
    std::wstring fullText; // the version, then the log form of the error
};

// The program's version as shown in reports.
const std::wstring& versionText();

ErrorReport buildErrorReport(const Error& error);

} // namespace vld
