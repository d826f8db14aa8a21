/*
 * Interprets a finished account request on the queue's worker: doRun checks the HTTP transfer that
 * ran before it, parses its body into a bounded ptree and hands that to processReply, which
 * subclasses override to take over more of the reply. Each failure becomes an Error naming the
 * request's URL and ends the run as Failed.
 */
#include "common/account/ApiRequestFuture.h"

#include "common/system/BoundedJson.h"
#include "common/system/Utf8.h"

#include <boost/property_tree/ptree.hpp>

#include <cstring>
#include <exception>

namespace pt = boost::property_tree;

namespace vld {

// An empty Session from the start lets getSession dereference before any reply was parsed.
ApiRequestFuture::ApiRequestFuture(ptr<HTTPRequestTask> request)
    : session(new Session)
    , request(std::move(request))
{
}

TaskState ApiRequestFuture::failWithRequestError()
{
    // withCause keeps the transfer's own error, so the report shows both levels.
    setError(Error(L"Request failed.", { { L"URL", request->getUrl().text() } }).withCause(request->getError()));
    return TaskState::Failed;
}

TaskState ApiRequestFuture::doRun()
{
    if (request->getState() != TaskState::Succeeded)
        return failWithRequestError();
    try {
        // A parse failure, an over-deep reply or a throw from processReply all land in the catch
        // below.
        return processReply(readBoundedJson(request->getResponse(), {}, maximumReplyNesting));
    } catch (const std::exception& exception) {
        const char* description = exception.what();
        setError(Error(L"Request failed.",
            { { L"URL", request->getUrl().text() },
                { L"Error",
                    description && std::strlen(description) != 0 ? fromUtf8(description)
                                                                 : std::wstring(L"Unknown exception") } }));
        return TaskState::Failed;
    }
}

ptr<Session> ApiRequestFuture::parseSession(const pt::ptree& reply)
{
    // get_child throws when the reply has no "session" child, which doRun turns into Failed.
    return Session::parse(reply.get_child("session"));
}

TaskState ApiRequestFuture::processReply(const pt::ptree& reply)
{
    session = parseSession(reply);
    return TaskState::Succeeded;
}

TaskState ClaimInstallFuture::processReply(const pt::ptree& reply)
{
    // Both parts are parsed into locals before either member is assigned, so a throw midway leaves
    // session and response untouched.
    ptr<Session> parsed = parseSession(reply);
    std::vector<std::wstring> entries;
    // Only each child's data is kept; the keys are ignored, as the children of a JSON array have
    // empty keys.
    for (const auto& [key, value] : reply.get_child("response"))
        entries.push_back(fromUtf8(value.data()));
    session = std::move(parsed);
    response = std::move(entries);
    return TaskState::Succeeded;
}

// The reply body is never parsed here.
TaskState RequestActivationFuture::doRun()
{
    if (request->getState() != TaskState::Succeeded)
        return failWithRequestError();
    return TaskState::Succeeded;
}

} // namespace vld
