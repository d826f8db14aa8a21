// Every test program runs inside its own temporary root, so that nothing a
// test does reaches the real machine's folders, even when run as root.

#include "support/TemporaryRoot.h"

#include "common/platform/Process.h"
#include "common/system/FilesystemEncoding.h"

#include <gtest/gtest.h>

namespace vld::test {

namespace {
TemporaryRoot* currentRoot = nullptr;
}

const TemporaryRoot& processRoot()
{
    return *currentRoot;
}

} // namespace vld::test

int main(int argc, char** argv)
{
    vld::imbueUtf8Paths();
    vld::test::TemporaryRoot root;
    root.exportEnvironment();
    // No test may ever bring up an authorisation prompt.
    vld::setProcessLauncher(vld::plainProcessLauncher());
    vld::test::currentRoot = &root;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
