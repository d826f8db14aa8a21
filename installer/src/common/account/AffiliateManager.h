#pragma once
// The affiliate code: given once as a command-line argument in parentheses,
// kept in the data folder's "affiliate" file (a 4-byte little-endian byte
// count and that many bytes of UTF-8) and read back on every later start.
// Sent with every session request. Main thread, at start-up.

#include <string>
#include <vector>

namespace vld {

class AffiliateManager {
public:
    // A code argument replaces the stored code; without one, the stored code
    // is read, or an empty one stored when there is no file yet.
    void initFromArguments(const std::vector<std::wstring>& arguments);

    // Both log a failure as a warning and never throw; a failed load leaves
    // the code empty.
    void save();
    void load();

    // Empty when no affiliate is known.
    std::wstring code;
};

} // namespace vld
