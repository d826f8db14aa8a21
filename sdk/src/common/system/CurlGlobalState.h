#pragma once
// libcurl's process-wide state: set up once before the first transfer and
// released after the last one, by the service start-up and shut-down.

namespace vld {

// Throws std::runtime_error when libcurl cannot be set up.
void initCurlGlobalState();
void releaseCurlGlobalState();

} // namespace vld
