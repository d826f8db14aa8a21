/*
 * Creates a uniquely named folder for a test program and removes it with all its contents on
 * destruction. It points the environment variables into that folder and hands out numbered scratch
 * folders inside the process root.
 */
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

namespace vld::test {

TemporaryRoot::TemporaryRoot()
{
    const char* base = std::getenv("VLD_TEST_TMP");
    std::string pattern = (base ? fs::path(base) : fs::temp_directory_path()).string() + "/vld-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder with owner-only permissions.
    // VLD_TEST_TMP, when set, chooses the parent folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary root");
    root = pattern;
}

TemporaryRoot::~TemporaryRoot()
{
    boost::system::error_code ignored;
    // Removal errors go into ignored instead of throwing from the destructor.
    fs::remove_all(root, ignored);
}

void TemporaryRoot::exportEnvironment() const
{
    const std::string home = (root / "home").string();
    for (const char* folder : {"home", "home/.config", "home/.local/share", "home/.cache", "run", "tmp"})
        fs::create_directories(root / folder);
    setenv("VOSTRELIND_ROOT", root.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    // The runtime folder is restricted to the owner, as XDG_RUNTIME_DIR expects.
    fs::permissions(root / "run", fs::owner_all);
}

fs::path makeScratchFolder(const char* name)
{
    // The counter makes each name unique within the process, for example "x-1" and then "x-2".
    static std::atomic<int> counter{0};
    const fs::path folder = processRoot().path() / "scratch" / (std::string(name) + "-" + std::to_string(++counter));
    fs::create_directories(folder);
    return folder;
}

} // namespace vld::test
