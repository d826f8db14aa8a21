/*
 * Keeps one process-wide SocialPresetsApi in a file-scope pointer: initSocialPresetsApi builds it
 * from the two base addresses, shutdownSocialPresetsApi releases it, and getSocialPresetsApi hands
 * out shared references in between. The session id is copied in at start-up and again on each
 * change of the session, through a listener whose lifetime is tied to sessionListenerLifetime.
 * cloudBaseUrl and downloadBaseUrl read "cloud.txt" afresh on every call and fall back to the
 * built-in addresses.
 */
#include "common/system/SocialPresetsApi.h"

#include "common/platform/FileTrust.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/Session.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

#include <sstream>
#include <string_view>

namespace vld::socialapi {

namespace {

constexpr const wchar_t* defaultCloudAddress = L"https://cloud.vostrelind.com/";
constexpr const wchar_t* defaultDownloadAddress = L"https://download.vostrelind.com/";
constexpr const wchar_t* fixedIdentifier = L"3b7d0a62-95ce-4d18-a7b3-e61f2c08d94a";

ptr<SocialPresetsApi> singleton;
// Holds no data; it only scopes the session listener, which ends when this pointer is reset.
ptr<int> sessionListenerLifetime;

// Lines end at line feeds only: a carriage return stays part of the address.
// The file redirects the user's account traffic, so it counts only as
// "server.txt" does: checked on the descriptor it is read from.
std::wstring addressFromCloudFile(std::string_view prefix, const wchar_t* fallback)
{
    namespace fs = boost::filesystem;
    const fs::path path = fs::path(PathLayout::get().dataFolder) / "cloud.txt";
    boost::system::error_code missing;
    // Only a missing file, checked without following links, falls back silently; a link or any
    // other entry goes through readTrustedFile, and a refusal is logged with its reason.
    if (fs::symlink_status(path, missing).type() == fs::file_not_found)
        return fallback;
    std::wstring whyNot;
    const std::optional<TrustedContent> content = readTrustedFile(path, currentAccount(), whyNot);
    if (!content) {
        logWarningLine(L"Ignoring ", path, L": ", whyNot, L".");
        return fallback;
    }
    std::istringstream in(content->bytes);
    std::string line;
    // The first line starting with the prefix wins, compared byte for byte: "api=host" yields
    // "host".
    while (std::getline(in, line)) {
        if (line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0)
            return fromUtf8(std::string_view(line).substr(prefix.size()));
    }
    return fallback;
}

} // namespace

SocialPresetsApi::SocialPresetsApi(std::wstring cloudAddress, std::wstring downloadAddress)
    : cloudAddress(std::move(cloudAddress))
    , downloadAddress(std::move(downloadAddress))
    , fixedId(fixedIdentifier)
    , prefixedFixedId(std::wstring(L"--") + fixedIdentifier)
{
}

std::wstring cloudBaseUrl()
{
    return addressFromCloudFile("api=", defaultCloudAddress);
}

std::wstring downloadBaseUrl()
{
    return addressFromCloudFile("download=", defaultDownloadAddress);
}

void initSocialPresetsApi()
{
    const std::wstring download = downloadBaseUrl();
    const std::wstring cloud = cloudBaseUrl();
    singleton = makePtr<SocialPresetsApi>(cloud, download);
    sessionListenerLifetime = makePtr<int>();
    // Without a session singleton no listener is attached, and the id stays empty until
    // updateSocialPresetsSessionId finds one.
    if (ptr<Session> session = getSessionSingleton()) {
        session->changed().then(sessionListenerLifetime, [] { updateSocialPresetsSessionId(); });
        singleton->setSessionId(session->getSessionId());
    }
}

void shutdownSocialPresetsApi()
{
    sessionListenerLifetime.reset();
    singleton.reset();
}

ptr<SocialPresetsApi> getSocialPresetsApi()
{
    return singleton;
}

void updateSocialPresetsSessionId()
{
    const ptr<Session> session = getSessionSingleton();
    if (singleton && session)
        singleton->setSessionId(session->getSessionId());
}

} // namespace vld::socialapi
