#pragma once
// The client-side settings of the cloud preset service: its base address,
// the download base address, a fixed id and the current session id. One
// object per process, made at service start-up; its session id follows the
// session. Either address can be redirected by "cloud.txt" in the data folder.

#include "common/system/Ptr.h"

#include <string>

namespace vld::socialapi {

class SocialPresetsApi {
public:
    SocialPresetsApi(std::wstring cloudAddress, std::wstring downloadAddress);

    void setSessionId(const std::wstring& id) { sessionId = id; }

    const std::wstring& getCloudAddress() const { return cloudAddress; }
    const std::wstring& getDownloadAddress() const { return downloadAddress; }
    const std::wstring& getFixedId() const { return fixedId; }
    const std::wstring& getPrefixedFixedId() const { return prefixedFixedId; }
    const std::wstring& getSessionId() const { return sessionId; }

private:
    std::wstring cloudAddress;
    std::wstring downloadAddress;
    std::wstring fixedId;
    std::wstring prefixedFixedId;
    std::wstring unusedText;
    std::wstring sessionId;
};

// The first "api=" (or "download=") line of "cloud.txt", else the built-in address.
std::wstring cloudBaseUrl();
std::wstring downloadBaseUrl();

void initSocialPresetsApi();
void shutdownSocialPresetsApi();
ptr<SocialPresetsApi> getSocialPresetsApi();
// Copies the session singleton's id into the object.
void updateSocialPresetsSessionId();

} // namespace vld::socialapi
