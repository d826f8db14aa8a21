#pragma once
// Sets libcurl's process-wide state up around all tests of a program, as the
// service start-up does around a run. A test program that makes requests
// registers it once: VLD_CURL_ENVIRONMENT();

#include "common/system/CurlGlobalState.h"

#include <gtest/gtest.h>

namespace vld::test {

class CurlEnvironment : public testing::Environment {
public:
    void SetUp() override { initCurlGlobalState(); }
    void TearDown() override { releaseCurlGlobalState(); }
};

} // namespace vld::test

#define VLD_CURL_ENVIRONMENT()                                                                                        \
    [[maybe_unused]] static testing::Environment* const vldCurlEnvironment =                                          \
        testing::AddGlobalTestEnvironment(new vld::test::CurlEnvironment)
