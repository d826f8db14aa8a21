#pragma once
// The task that follows an account request on the ServerApi queue and
// interprets its reply once the request has ended.
//
// The worker only reads and checks the reply: a reply is taken over into the
// future only when it is usable as a whole, and never written anywhere. The
// caller takes a successful future's session into the process's session with
// Session::update on the main thread, which is the only writer of the session
// file; so a failed or late reply cannot change what the user sees or undo a
// log-out. Read the session, the response and the Error only after the end.

#include "common/system/HTTPRequestTask.h"
#include "common/system/Ptr.h"
#include "common/system/Session.h"
#include "common/system/Task.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <string>
#include <vector>

namespace vld {

// Replies are small: anything larger or deeper is refused as unusable.
inline constexpr std::int64_t maximumReplySize = 1 << 20;
inline constexpr std::size_t maximumReplyNesting = 32;

class ApiRequestFuture : public Task {
public:
    explicit ApiRequestFuture(ptr<HTTPRequestTask> request);

    // The reply's session; empty until a reply was processed.
    const Session& getSession() const { return *session; }
    const ptr<HTTPRequestTask>& getRequest() const { return request; }

protected:
    TaskState doRun() override;
    // Succeeded once the reply has been taken over; throws when it is unusable.
    virtual TaskState processReply(const boost::property_tree::ptree& reply);

    // "Request failed.", with the request's own failure as cause.
    TaskState failWithRequestError();
    static ptr<Session> parseSession(const boost::property_tree::ptree& reply);

    ptr<Session> session;
    ptr<HTTPRequestTask> request;
};

class GetSessionFuture : public ApiRequestFuture {
public:
    using ApiRequestFuture::ApiRequestFuture;
};

class ClaimInstallFuture : public ApiRequestFuture {
public:
    using ApiRequestFuture::ApiRequestFuture;

    const std::vector<std::wstring>& getResponse() const { return response; }

protected:
    TaskState processReply(const boost::property_tree::ptree& reply) override;

private:
    std::vector<std::wstring> response;
};

// Success is the service's status alone; the body of a refusal stays
// readable through the request.
class RequestActivationFuture : public ApiRequestFuture {
public:
    using ApiRequestFuture::ApiRequestFuture;

protected:
    TaskState doRun() override;
};

} // namespace vld
