// The system's process list and module walk, seen on this very process.

#include "support/TemporaryRoot.h"

#include "common/platform/ProcessInfo.h"
#include "common/platform/ProcessSnapshot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vld;

namespace {

// A file mapped into this process, as a loaded library is.
class MappedFile {
public:
    // Writes a short file, then maps one read-only private page of it. A failed open leaves
    // descriptor at -1, and a failed map leaves address at MAP_FAILED; mapped() reports both.
    explicit MappedFile(const boost::filesystem::path& path)
    {
        std::ofstream(path.string()) << "module";
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The mapping, not the open descriptor, is what places the file among the process's
        // modules, and it outlives removal of the path.
        address = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, descriptor, 0);
    }
    ~MappedFile()
    {
        ::munmap(address, 4096);
        ::close(descriptor);
    }
    bool mapped() const { return descriptor >= 0 && address != MAP_FAILED; }

private:
    int descriptor = -1;
    void* address = MAP_FAILED;
};

// Visits this process's modules and collects every name. Returning false from the visitor keeps
// the walk going; the walk must also report success for a live process.
std::vector<std::wstring> ownModules()
{
    std::vector<std::wstring> modules;
    EXPECT_TRUE(visitProcessModules(static_cast<std::int32_t>(currentProcessId()), [&](const std::wstring& name) {
        modules.push_back(name);
        return false;
    }));
    return modules;
}

bool contains(const std::vector<std::wstring>& names, const std::wstring& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ProcessSnapshotTest, ListsThisProcessUnderItsExecutableName)
{
    const auto processes = snapshotProcesses();
    ASSERT_TRUE(processes);
    // Entries must come in ascending process id order.
    EXPECT_TRUE(std::is_sorted(processes->begin(), processes->end(),
        [](const ProcessSnapshotEntry& a, const ProcessSnapshotEntry& b) { return a.processId < b.processId; }));
    const auto self = std::find_if(processes->begin(), processes->end(),
        [](const ProcessSnapshotEntry& entry) { return entry.processId == static_cast<std::int32_t>(currentProcessId()); });
    ASSERT_NE(self, processes->end());
    // The kernel keeps the first 15 bytes of the name.
    EXPECT_EQ(self->executableName, L"test_sdk_linux_");
}

TEST(ProcessSnapshotTest, ModulesAreTheFileNamesOfMappedFilesAlsoWhenReplaced)
{
    const auto folder = vld::test::makeScratchFolder("modules");
    MappedFile engine(folder / "Tess.core_64");
    MappedFile replaced(folder / "Old.core_64");
    ASSERT_TRUE(engine.mapped() && replaced.mapped());
    // Once the path is removed, the mapping remains; the walk must still report the bare file
    // name.
    boost::filesystem::remove(folder / "Old.core_64");

    const std::vector<std::wstring> modules = ownModules();
    EXPECT_TRUE(contains(modules, L"Tess.core_64"));
    EXPECT_TRUE(contains(modules, L"Old.core_64"));
    // The test executable is listed under its whole file name, unlike the process name that the
    // kernel cuts to 15 bytes.
    EXPECT_TRUE(contains(modules, L"test_sdk_linux_platform"));
    // Anonymous and special mappings ("[heap]", "[stack]") are no modules.
    EXPECT_FALSE(std::any_of(modules.begin(), modules.end(), [](const std::wstring& name) {
        return name.empty() || name.front() == L'[';
    }));
}

TEST(ProcessSnapshotTest, AWalkStopsWhenAskedAndAGoneProcessHasNoModules)
{
    int calls = 0;
    // Returning true stops the walk after the first module, yet the walk still counts as
    // successful, so calls ends at 1.
    EXPECT_TRUE(visitProcessModules(static_cast<std::int32_t>(currentProcessId()), [&](const std::wstring&) {
        ++calls;
        return true;
    }));
    EXPECT_EQ(calls, 1);

    // The child exits at once and is reaped below. After that its id names no process, and the
    // walk over it returns false.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(visitProcessModules(child, [](const std::wstring&) { return false; }));
}

} // namespace
