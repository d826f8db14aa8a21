/*
 * Logs the error's full chain as a warning, then emits it to listeners.
 */
#include "common/system/ErrorHandler.h"

#include "common/system/Log.h"

namespace vld {

void ErrorHandler::reportError(Severity severity, const Error& error)
{
    logWarning(error.toString().c_str());
    onError.emit(severity, error);
}

} // namespace vld
