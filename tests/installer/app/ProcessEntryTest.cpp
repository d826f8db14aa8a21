#include "common/app/ProcessEntry.h"

#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include "common/system/Log.h"
#include "common/system/PathLayout.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vld;
namespace fs = boost::filesystem;

namespace {

// The removal needs no temporary folder: one on another file system, or none
// at all, must not keep the installed copy and with it the data folder.
TEST(SelfRemoval, EmptiesTheDataFolderWithoutTheTemporaryFolder)
{
    const PathLayout& layout = PathLayout::get();
    test::writeFile(layout.installerExePath(), "program");
    logInfoLine(L"Before the removal");
    ::setenv("TMPDIR", (test::processRoot().path() / "no-such-folder").c_str(), 1);

    selfRemovalRequested = true;
    scheduleSelfRemoval();

    EXPECT_FALSE(fs::exists(layout.installerExePath()));
    EXPECT_FALSE(fs::exists(layout.dataFolder));
}

} // namespace
