/*
 * Tests ProcessMutex across processes, with process_mutex_helper as the other process, and the
 * folders RuntimeFolders gives for lock files. The parameterised rows run each cross-process case
 * under both user and machine scope. Further tests cover names that cannot be used, the private
 * runtime folder and its fallbacks when XDG_RUNTIME_DIR is unset, the refusal of a linked folder,
 * and the modes of the shared lock folder and of its files. ScopedVariable sets environment
 * variables for one test and restores them afterwards, so the folder lookups see a controlled
 * environment.
 */
#include "common/platform/ProcessMutex.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/Utf8.h"

#include "HelperProcess.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;

namespace {

// The helper's probe exit code: 1 when acquire returned true, plus 2 when it holds a handle.
constexpr int probeLost = 0;
constexpr int probeWon = 3;

struct ScopeCase {
    const char* name;
    ProcessMutex::Scope scope;
    // Scope as the helper's command line takes it, and also the suffix that keeps the two scopes'
    // mutex names apart.
    const char* word;
};

class ProcessMutexAcrossProcesses : public testing::TestWithParam<ScopeCase> {
protected:
    // The test's own name (the part before the parameter), so that no two tests share a mutex.
    std::string name() const
    {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        // gtest names a row "Test/row", so for example
        // "ClosedHandleLetsTheNextProcessWin/currentUser" becomes
        // "ClosedHandleLetsTheNextProcessWin-user".
        return test.substr(0, test.find('/')) + "-" + GetParam().word;
    }
    std::wstring wideName() const { return fromUtf8(name()); }
    // Runs the helper to its end in probe mode and returns its exit code.
    int probe() const { return runHelper("process_mutex_helper", { name(), GetParam().word, "probe" }); }
};

TEST_P(ProcessMutexAcrossProcesses, FirstHolderAcquiresAndOthersLearnTheyAreNot)
{
    ProcessMutex mutex;
    EXPECT_TRUE(mutex.acquire(wideName(), GetParam().scope));
    EXPECT_TRUE(mutex.isHeld());
    mutex.release();

    // After release the handle is still open, so the probing process loses and this one still
    // counts as holding the mutex.
    EXPECT_EQ(probe(), probeLost);
    EXPECT_TRUE(mutex.isHeld());
    EXPECT_TRUE(mutex.getError().getMessage().empty());
}

TEST_P(ProcessMutexAcrossProcesses, ClosedHandleLetsTheNextProcessWin)
{
    ProcessMutex mutex;
    ASSERT_TRUE(mutex.acquire(wideName(), GetParam().scope));
    mutex.release();
    // Only closing the handle after the release frees the name for another process.
    mutex.closeHandle();
    EXPECT_FALSE(mutex.isHeld());

    EXPECT_EQ(probe(), probeWon);
}

TEST_P(ProcessMutexAcrossProcesses, HolderThatDiedLeavesNothingBehind)
{
    // In release mode the helper writes '1' once it has acquired, then keeps its handle, so this
    // process is refused until the helper dies.
    HelperProcess holder("process_mutex_helper", { name(), GetParam().word, "release" });
    ASSERT_EQ(holder.readByte(), '1');

    ProcessMutex mutex;
    EXPECT_FALSE(mutex.acquire(wideName(), GetParam().scope));
    EXPECT_FALSE(mutex.isHeld());

    // kill sends SIGKILL and reaps the helper, so nothing of it remains to block the second
    // acquire.
    holder.kill();
    EXPECT_TRUE(mutex.acquire(wideName(), GetParam().scope));
    EXPECT_TRUE(mutex.isHeld());
}

TEST_P(ProcessMutexAcrossProcesses, WaiterGetsFalseOnceTheOwnerReleases)
{
    ProcessMutex mutex;
    ASSERT_TRUE(mutex.acquire(wideName(), GetParam().scope));
    // The helper waits for ownership inside acquire until the release.
    HelperProcess waiter("process_mutex_helper", { name(), GetParam().word, "probe" });
    mutex.release();
    // finish closes the helper's input and returns its exit code; the waiter gets false and holds
    // no handle.
    EXPECT_EQ(waiter.finish(), probeLost);
}

TEST_P(ProcessMutexAcrossProcesses, ExactlyOneOfManySimultaneousStartsComesFirst)
{
    std::vector<std::unique_ptr<HelperProcess>> helpers;
    // Eight helpers race for the same name, and each reports its outcome in its first byte.
    for (int i = 0; i < 8; ++i)
        helpers.push_back(std::make_unique<HelperProcess>(
            "process_mutex_helper", std::vector<std::string> { name(), GetParam().word, "release" }));
    int winners = 0;
    for (auto& helper : helpers)
        winners += helper->readByte() == '1' ? 1 : 0;
    EXPECT_EQ(winners, 1);
    for (auto& helper : helpers)
        EXPECT_EQ(helper->finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scopes, ProcessMutexAcrossProcesses,
    testing::Values(ScopeCase { "currentUser", ProcessMutex::Scope::CurrentUser, "user" },
        ScopeCase { "machine", ProcessMutex::Scope::Machine, "machine" }),
    [](const auto& info) { return info.param.name; });

class UnusableMutexName : public testing::TestWithParam<std::wstring> { };

TEST_P(UnusableMutexName, GivesTrueWithoutAHandle)
{
    ProcessMutex mutex;
    // acquire returns true for each of these names but takes no handle.
    EXPECT_TRUE(mutex.acquire(GetParam()));
    EXPECT_FALSE(mutex.isHeld());
}

// The last name has an embedded null, kept by passing a length of 3.
INSTANTIATE_TEST_SUITE_P(Table, UnusableMutexName, testing::Values(L"", L".", L"..", L"a/b", std::wstring(L"a\0b", 3)));

// Sets (or with no value unsets) an environment variable, and restores it when the test ends.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value)
        : name(name)
    {
        // Saved before the change, so the destructor can restore the variable, or unset it when it
        // was unset.
        if (const char* old = std::getenv(name))
            previous = old;
        set(value);
    }
    ~ScopedVariable() { set(previous); }

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    const char* name;
    std::optional<std::string> previous;
};

mode_t modeOf(const boost::filesystem::path& path)
{
    struct stat status { };
    // lstat looks at a link itself, not at its target; only the permission bits are kept, and 0
    // means the path could not be read.
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(RuntimeFolders, PrivateFolderIsOursAlone)
{
    const auto runtime = makeScratchFolder("runtime");
    // The private folder must be made inside this fresh folder.
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime.string());
    const auto folder = privateRuntimeFolder();
    ASSERT_TRUE(folder.ok()) << toUtf8(folder.error().toString());
    EXPECT_EQ(folder.value(), runtime / "vostrelind");
    EXPECT_EQ(modeOf(folder.value()), 0700u);

    ProcessMutex mutex;
    ASSERT_TRUE(mutex.acquire(L"private-lock"));
    // acquire with no scope puts its lock file in the private folder, with read and write for the
    // owner alone.
    EXPECT_EQ(modeOf(folder.value() / "private-lock"), 0600u);
}

// Without XDG_RUNTIME_DIR the folder lies in the user's cache folder, where
// no other account can make it first (as it could a fixed name in /tmp).
struct FallbackCase {
    const char* name;
    // Folders inside the test's own folder; none when the variable is unset.
    std::optional<std::string> cacheHome;
    std::string home;
    std::string expected;
    // So long that socket addresses inside cannot be made.
    bool tooLongForSockets;
};

class RuntimeFolderFallback : public testing::TestWithParam<FallbackCase> { };

TEST_P(RuntimeFolderFallback, IsOursAloneAndSaidInTheLog)
{
    const FallbackCase& c = GetParam();
    // Short names: the paths must leave room for socket names.
    const auto scratch = processRoot().path() / c.name;
    ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedVariable cacheHome(
        "XDG_CACHE_HOME", c.cacheHome ? std::optional((scratch / *c.cacheHome).string()) : std::nullopt);
    ScopedVariable home("HOME", (scratch / c.home).string());
    LogCapture log;

    const auto folder = privateRuntimeFolder();
    ASSERT_TRUE(folder.ok()) << toUtf8(folder.error().toString());
    EXPECT_EQ(folder.value(), scratch / c.expected);
    // The runtime folder and its parent must both belong to this user with mode 0700.
    for (const auto& own : { folder.value(), folder.value().parent_path() }) {
        struct stat status { };
        ASSERT_EQ(::lstat(own.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, ::geteuid()) << own;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << own;
    }
    const auto infos = log.infos();
    // Exactly one info line, and it must name the folder that was chosen.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find(folder.value().wstring()), std::wstring::npos) << toUtf8(infos[0]);
    const auto warnings = log.warnings();
    // The 80-character row makes the path too long for socket addresses, which must add exactly
    // one warning.
    EXPECT_EQ(warnings.size(), c.tooLongForSockets ? 1u : 0u);

    ProcessMutex mutex;
    EXPECT_TRUE(mutex.acquire(L"fallback-lock"));
    EXPECT_TRUE(mutex.isHeld());
    EXPECT_EQ(modeOf(folder.value() / "fallback-lock"), 0600u);
}

INSTANTIATE_TEST_SUITE_P(Table, RuntimeFolderFallback,
    testing::Values(FallbackCase { "cacheHome", "c", "h", "c/vostrelind/runtime", false },
        FallbackCase { "homeCache", std::nullopt, "h", "h/.cache/vostrelind/runtime", false },
        FallbackCase {
            "tooLongForSockets", std::string(80, 'c'), "h", std::string(80, 'c') + "/vostrelind/runtime", true }),
    [](const auto& info) { return info.param.name; });

TEST(RuntimeFolders, PrivateFolderThatIsALinkIsRefused)
{
    const auto runtime = makeScratchFolder("runtime");
    const auto elsewhere = makeScratchFolder("elsewhere");
    // The private folder exists as a link to another folder; lookup refuses it, and acquire still
    // returns true but takes no handle and makes no lock file through the link.
    boost::filesystem::create_directory_symlink(elsewhere, runtime / "vostrelind");
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime.string());

    EXPECT_FALSE(privateRuntimeFolder().ok());
    ProcessMutex mutex;
    EXPECT_TRUE(mutex.acquire(L"linked-lock"));
    EXPECT_FALSE(mutex.isHeld());
    EXPECT_FALSE(boost::filesystem::exists(elsewhere / "linked-lock"));
}

TEST(RuntimeFolders, SharedLockFilesAreOpenToEveryUser)
{
    ProcessMutex mutex;
    ASSERT_TRUE(mutex.acquire(L"shared-lock", ProcessMutex::Scope::Machine));
    const auto folder = sharedLockFolder();
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(folder.value(), processRoot().path() / "tmp" / "vostrelind-locks");
    // The shared folder is sticky and open to all (01777), and its lock files are 0666.
    EXPECT_EQ(modeOf(folder.value()), 01777u);
    EXPECT_EQ(modeOf(folder.value() / "shared-lock"), 0666u);
}

// A root made for one user has no "tmp" of its own yet.
TEST(RuntimeFolders, MissingTemporaryFolderIsMadeLikeTheSystems)
{
    const auto root = makeScratchFolder("bare-root");
    // Moves the root to a scratch folder that has no tmp.
    ScopedVariable variable("VOSTRELIND_ROOT", root.string());

    ProcessMutex mutex;
    EXPECT_TRUE(mutex.acquire(L"bare-root-lock", ProcessMutex::Scope::Machine));
    EXPECT_TRUE(mutex.isHeld());
    // A missing tmp is made 01777, like the lock folder inside it.
    EXPECT_EQ(modeOf(root / "tmp"), 01777u);
    EXPECT_EQ(modeOf(root / "tmp" / "vostrelind-locks"), 01777u);
}

TEST(RuntimeFolders, ExistingTemporaryFolderKeepsItsMode)
{
    const auto root = makeScratchFolder("kept-root");
    boost::filesystem::create_directory(root / "tmp");
    boost::filesystem::permissions(root / "tmp", boost::filesystem::perms(0750));
    ScopedVariable variable("VOSTRELIND_ROOT", root.string());

    ProcessMutex mutex;
    EXPECT_TRUE(mutex.acquire(L"kept-root-lock", ProcessMutex::Scope::Machine));
    EXPECT_TRUE(mutex.isHeld());
    // An existing tmp keeps its 0750; only the lock folder inside it is made.
    EXPECT_EQ(modeOf(root / "tmp"), 0750u);
}

// Reported once per process and scope: no other test here breaks the shared lock folder.
TEST(RuntimeFolders, LockFolderThatCannotBeMadeIsReportedOnce)
{
    const auto root = makeScratchFolder("blocked-root");
    // A file named tmp makes the lock folder impossible to create.
    writeFile(root / "tmp", "not a folder");
    ScopedVariable variable("VOSTRELIND_ROOT", root.string());
    LogCapture log;

    // Each of the three attempts returns true without a handle, yet the failure must be warned
    // about only once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ProcessMutex mutex;
        EXPECT_TRUE(mutex.acquire(L"blocked-lock", ProcessMutex::Scope::Machine));
        EXPECT_FALSE(mutex.isHeld());
    }
    const auto warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"Cannot create folder"), std::wstring::npos) << toUtf8(warnings[0]);
}

} // namespace
