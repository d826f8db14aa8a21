#pragma once
// The process's error sink: logs a reported error and announces it.

#include "common/system/Error.h"
#include "common/system/Event.h"

#include <cstdint>

namespace vld {

enum class Severity : std::int32_t {
    Fatal = 0,       // the program's work cannot go on
    Recoverable = 1, // one operation failed; the user carries on
};

class ErrorHandler {
public:
    // Main thread only: listeners open windows.
    void reportError(Severity severity, const Error& error);

    EventSlot<Severity, const Error&>& errorReported() { return onError; }

private:
    Event<Severity, const Error&> onError;
};

} // namespace vld
