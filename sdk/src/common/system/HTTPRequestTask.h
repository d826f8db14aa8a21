#pragma once
// A request whose reply body is collected in memory, for the small replies of
// the web service. Finishes in one step.

#include "common/system/HTTPRequestTaskBase.h"

#include <sstream>

namespace vld {

class HTTPRequestTask : public HTTPRequestTaskBase {
public:
    HTTPRequestTask(URL url, std::optional<std::wstring> userAgent);

    // The body so far; read once the task has ended. A refused request (4xx)
    // keeps its body readable.
    std::string getResponse() const;
    const URL& getUrl() const { return url; }

protected:
    TaskState doRun() override;
    Result<> restartOutput() override;

private:
    URL url;
    ptr<std::stringstream> response;
};

} // namespace vld
