/*
 * Collects a reply body in an in-memory string stream that the base class writes into.
 */
#include "common/system/HTTPRequestTask.h"

namespace vld {

HTTPRequestTask::HTTPRequestTask(URL url, std::optional<std::wstring> userAgent)
    : HTTPRequestTaskBase(std::move(userAgent))
    , url(std::move(url))
    , response(makePtr<std::stringstream>())
{
    // Wiring the stream here means every attempt writes into the same buffer.
    setOutputStream(response);
}

std::string HTTPRequestTask::getResponse() const
{
    std::lock_guard lock(responseWriteMutex);
    return response->str();
}

TaskState HTTPRequestTask::doRun()
{
    return runRequest(url, {});
}

Result<> HTTPRequestTask::restartOutput()
{
    std::lock_guard lock(responseWriteMutex);
    response->str(std::string());
    // Resets the stream's error flags as well as its text, so writes after a failed one succeed
    // again.
    response->clear();
    return {};
}

} // namespace vld
