/*
 * Records log lines from any thread into two lists guarded by one mutex. Level 1 goes to the
 * warnings and every other level goes to the infos. The accessors return copies taken under the
 * lock.
 */
#pragma once
// Collects the lines logged from any thread while it lives.

#include "common/system/Log.h"
#include "common/system/Ptr.h"

#include <mutex>
#include <string>
#include <vector>

namespace vld::test {

class LogCapture {
public:
    LogCapture()
    {
        // The handler may run on any thread, so each append happens under the lock.
        logEvent().connect(token, [this](int level, const wchar_t* text) {
            std::lock_guard lock(mutex);
            (level == 1 ? warningLines : infoLines).emplace_back(text);
        });
    }

    std::vector<std::wstring> warnings() const
    {
        std::lock_guard lock(mutex);
        return warningLines;
    }

    std::vector<std::wstring> infos() const
    {
        std::lock_guard lock(mutex);
        return infoLines;
    }

private:
    // Mutable, so the const accessors can still lock it.
    mutable std::mutex mutex;
    std::vector<std::wstring> warningLines;
    std::vector<std::wstring> infoLines;
    ptr<int> token = makePtr<int>();
};

} // namespace vld::test
