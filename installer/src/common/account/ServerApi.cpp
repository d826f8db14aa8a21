/*
 * Builds the account request addresses and queues each as an HTTP transfer followed by the future
 * that reads its reply, so the future always runs after its own transfer has ended. Every value
 * put into a query goes through urlEscape.
 */
#include "common/account/ServerApi.h"

#include "common/account/UrlEscape.h"
#include "common/system/PathLayout.h"

namespace vld {

ServerApi::ServerApi()
    : ServerApi(PathLayout::get().webBaseUrl)
{
}

ServerApi::ServerApi(std::wstring baseUrl)
    : baseUrl(std::move(baseUrl))
    , queue(false, 1000)
{
    // Started at construction, so requests made right after it already run.
    queue.start();
}

template <class Future> ptr<Future> ServerApi::send(const std::wstring& request)
{
    // The address is baseUrl + "data/" + the request, e.g. "getSession?session_id=a" is appended
    // after "data/".
    auto transfer = makePtr<HTTPRequestTask>(URL(baseUrl + L"data/" + request), defaultUserAgent);
    // The limit sits on the transfer, so an oversized reply fails there and the future reports the
    // transfer's error.
    transfer->setResponseLimit(maximumReplySize);
    // The transfer must be queued before its future; swapped, the future would read a request that
    // has not run.
    queue.add(transfer);
    auto future = makePtr<Future>(transfer);
    queue.add(future);
    return future;
}

ptr<GetSessionFuture> ServerApi::getSession(
    const std::wstring& sessionId, const std::wstring& affiliate, bool quicksync)
{
    std::wstring request = L"getSession?session_id=" + urlEscape(sessionId);
    // An empty code is left out of the query rather than sent as an empty value.
    if (!affiliate.empty())
        request += L"&affiliate=" + urlEscape(affiliate);
    if (quicksync)
        request += L"&quicksync=true";
    return send<GetSessionFuture>(request);
}

ptr<ClaimInstallFuture> ServerApi::claimInstall(const std::wstring& sessionId, const std::wstring& installId)
{
    return send<ClaimInstallFuture>(
        L"claimInstall?session_id=" + urlEscape(sessionId) + L"&install_id=" + urlEscape(installId));
}

ptr<RequestActivationFuture> ServerApi::registerEmail(const std::wstring& sessionId, const std::wstring& email)
{
    return send<RequestActivationFuture>(
        L"registerEmail?session_id=" + urlEscape(sessionId) + L"&email=" + urlEscape(email));
}

ptr<GetSessionFuture> ServerApi::logout(const std::wstring& sessionId, const std::wstring& email)
{
    // The service answers a logout with a session, so it reuses GetSessionFuture.
    return send<GetSessionFuture>(L"logout?session_id=" + urlEscape(sessionId) + L"&email=" + urlEscape(email));
}

} // namespace vld
