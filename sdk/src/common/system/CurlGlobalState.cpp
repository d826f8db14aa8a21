/*
 * Thin wrappers over libcurl's global init and cleanup. A failed init is thrown as an exception
 * carrying libcurl's own error text.
 */
#include "common/system/CurlGlobalState.h"

#include <curl/curl.h>

#include <stdexcept>
#include <string>

namespace vld {

void initCurlGlobalState()
{
    const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("Unable to initialise libcurl: ") + curl_easy_strerror(result));
}

void releaseCurlGlobalState()
{
    curl_global_cleanup();
}

} // namespace vld
