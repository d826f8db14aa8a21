#pragma once
// The account requests of the web service. Each request is a GET on the
// ServerApi's own queue, followed on that queue by the future that the caller
// keeps; the queue's one worker runs them strictly in the order they were
// made. Futures announce their end on the main thread.
//
// Any thread may make requests; destroying the ServerApi stops its queue and
// joins the worker.

#include "common/account/ApiRequestFuture.h"
#include "common/system/TaskQueue.h"

#include <string>

namespace vld {

class ServerApi {
public:
    // The web base address from the folder layout.
    ServerApi();
    // Requests go to baseUrl (ending in "/") + "data/" + the request.
    explicit ServerApi(std::wstring baseUrl);
    ServerApi(const ServerApi&) = delete;
    ServerApi& operator=(const ServerApi&) = delete;

    // An empty affiliate code is left out; quicksync asks the service to sync at once.
    ptr<GetSessionFuture> getSession(const std::wstring& sessionId, const std::wstring& affiliate, bool quicksync);
    ptr<ClaimInstallFuture> claimInstall(const std::wstring& sessionId, const std::wstring& installId);
    // Asks the service to e-mail a login link to the address.
    ptr<RequestActivationFuture> registerEmail(const std::wstring& sessionId, const std::wstring& email);
    // Logs one account out of the session; answered like getSession.
    ptr<GetSessionFuture> logout(const std::wstring& sessionId, const std::wstring& email);

private:
    template <class Future> ptr<Future> send(const std::wstring& request);

    const std::wstring baseUrl;
    TaskQueue queue;
};

} // namespace vld
