#pragma once
// The process-wide services of a normal run (window or unattended): the
// static window, the heartbeat, the five shared task queues, file watching,
// the theme colours and graphics, the Modlet factory, the session, the cloud
// preset settings and libcurl's global state.
//
// sdkInit and sdkShutdown are called in balanced pairs on the main thread;
// only the first sdkInit starts the services and only the last sdkShutdown
// stops them, each in its fixed order (shut-down is not the reverse of
// start-up). A start-up step that throws stops what the steps before it had
// started, in the shut-down order, and the exception leaves sdkInit with the
// services stopped, so the caller has nothing to balance.

#include <cstdint>
#include <functional>

namespace vld {

// The number of balanced calls now open.
std::int32_t sdkInit();
// A call without an open sdkInit does nothing.
void sdkShutdown();

namespace detail {

// Told the name of each start-up and shut-down step just before it runs, so
// tests can see the order. An empty function switches it off.
void setServiceStepProbe(std::function<void(const char* step)> probe);

} // namespace detail

} // namespace vld
