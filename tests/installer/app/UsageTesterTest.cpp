// The list of programs that have the engine loaded: which processes count,
// and the scan cycle that announces a list after every scan.

#include "support/MainLoop.h"

#include "common/app/UsageTester.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace vld;
using namespace vld::test;

namespace {

// A made-up process table: process id, executable name and modules; no
// modules stands for a process whose modules cannot be read.
struct FakeProcess {
    std::int32_t processId;
    std::wstring executableName;
    std::optional<std::vector<std::wstring>> modules;
};

ProcessSource fakeSource(std::vector<FakeProcess> processes)
{
    ProcessSource source;
    source.snapshot = [processes] {
        std::vector<ProcessSnapshotEntry> entries;
        for (const FakeProcess& process : processes)
            entries.push_back({ process.processId, process.executableName });
        return std::optional(entries);
    };
    source.visitModules = [processes](std::int32_t processId, const std::function<bool(const std::wstring&)>& visit) {
        for (const FakeProcess& process : processes) {
            if (process.processId != processId)
                continue;
            if (!process.modules)
                return false;
            for (const std::wstring& module : *process.modules)
                if (visit(module))
                    break;
            return true;
        }
        return false;
    };
    return source;
}

TEST(UsageTesterScanTest, ListsTheProgramsThatHaveTheEngineLoaded)
{
    const std::vector<FakeProcess> processes {
        { 10, L"Host.exe", std::vector<std::wstring> { L"libc.so.6", L"Enginecore_64", L"libm.so.6" } },
        { 11, L"Other.exe", std::vector<std::wstring> { L"EngineCore_64", L"core_64.so" } },
        { 12, L"Host.exe", std::vector<std::wstring> { L"Tess.core_64" } },
        { 13, L"Closed", std::nullopt },
        { 14, L"daw", std::vector<std::wstring> { L"core_64" } },
        { 15, L"my.daw.bin", std::vector<std::wstring> { L"Tess.core_64" } },
        { 16, L"Idle", std::vector<std::wstring> {} },
    };
    // Case counts; each process gives its own entry; only the last extension goes.
    EXPECT_EQ(
        UsageTester::scan(fakeSource(processes)), (std::vector<std::wstring> { L"Host", L"Host", L"daw", L"my.daw" }));
}

TEST(UsageTesterScanTest, AModuleWalkStopsAtTheFirstEngineModule)
{
    std::vector<std::wstring> visited;
    ProcessSource source = fakeSource({ { 1, L"Host", std::vector<std::wstring> { L"a", L"Xcore_64", L"b" } } });
    const auto walk = source.visitModules;
    source.visitModules = [&](std::int32_t processId, const std::function<bool(const std::wstring&)>& visit) {
        return walk(processId, [&](const std::wstring& module) {
            visited.push_back(module);
            return visit(module);
        });
    };
    EXPECT_EQ(UsageTester::scan(source), std::vector<std::wstring> { L"Host" });
    EXPECT_EQ(visited, (std::vector<std::wstring> { L"a", L"Xcore_64" }));
}

TEST(UsageTesterScanTest, NoProcessListGivesAnEmptyList)
{
    ProcessSource source;
    source.snapshot = [] { return std::optional<std::vector<ProcessSnapshotEntry>>(); };
    EXPECT_TRUE(UsageTester::scan(source).empty());
}

// The processes can change between scans; every scan is announced, changed or not.
TEST(UsageTesterCycleTest, AnnouncesEveryScanOnTheMainThreadAndStopsWithTheTester)
{
    StaticWindowScope window;
    std::mutex mutex;
    std::vector<std::vector<FakeProcess>> tables {
        { { 1, L"Host.exe", std::vector<std::wstring> { L"Tess.core_64" } } },
        { { 1, L"Host.exe", std::vector<std::wstring> { L"Tess.core_64" } } },
        {},
    };
    std::size_t scans = 0;
    ProcessSource source;
    source.snapshot = [&] {
        std::lock_guard lock(mutex);
        return fakeSource(tables[std::min(scans++, tables.size() - 1)]).snapshot();
    };
    source.visitModules = fakeSource(tables.front()).visitModules;

    std::vector<std::vector<std::wstring>> announced;
    auto tester = std::make_unique<UsageTester>(source);
    EXPECT_TRUE(tester->usingPrograms().empty());
    auto token = makePtr<int>();
    tester->changed().connect(token, [&](const std::vector<std::wstring>& programs) {
        EXPECT_EQ(programs, tester->usingPrograms());
        announced.push_back(programs);
    });
    ASSERT_TRUE(pumpUntil([&] { return announced.size() == 3; }));
    EXPECT_EQ(announced, (std::vector<std::vector<std::wstring>> { { L"Host" }, { L"Host" }, {} }));

    // Gone in the middle of a scan's pause: the pause ends at once and nothing more arrives.
    tester.reset();
    pumpPending();
    EXPECT_EQ(announced.size(), 3u);
}

} // namespace
