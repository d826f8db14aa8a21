// The state files that every account rewrites lie in the sticky data folder,
// where only an entry's owner may replace it: an account still rewrites the
// one another account wrote, whether or not the kernel protects files in
// sticky folders (fs.protected_regular), and what another account put at
// such a name is neither written through nor waited on. The accounts are
// "nobody" and 65533, which owns nothing; the rows need root.

#include "common/platform/AppendFile.h"
#include "common/platform/AtomicFile.h"
#include "common/system/PathLayout.h"

#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr uid_t nobody = 65534;
constexpr uid_t otherAccount = 65533;

// The exit code of step, run in a child process that acts as the account; 100
// when it cannot become that account, -1 when it did not end normally.
int exitCodeAs(uid_t account, const std::function<bool()>& step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(account, account, account) != 0
            || ::setresuid(account, account, account) != 0)
            ::_exit(100);
        ::_exit(step() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// fs.protected_regular set for the life of the object where the machine
// lets the test set it, then put back.
class ProtectedRegular {
public:
    explicit ProtectedRegular(const std::string& value)
    {
        std::ifstream(path) >> previous;
        set = !previous.empty() && write(value);
    }
    ProtectedRegular(const ProtectedRegular&) = delete;
    ProtectedRegular& operator=(const ProtectedRegular&) = delete;
    ~ProtectedRegular()
    {
        if (set)
            write(previous);
    }

    bool isSet() const { return set; }

private:
    static bool write(const std::string& value)
    {
        std::ofstream out(path);
        out << value << '\n';
        out.close();
        return !out.fail();
    }

    static constexpr const char* path = "/proc/sys/fs/protected_regular";
    std::string previous;
    bool set = false;
};

// The data folder as the access rule leaves it, with the way down open to everyone.
class StickyDataFolder {
protected:
    void prepare(bool protectedRegular)
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as other accounts";
        if (protectedRegular && !protection.emplace("1").isSet())
            GTEST_SKIP() << "fs.protected_regular cannot be set here";
        fs::create_directories(data / "dependencies");
        for (const fs::path& folder : { data, data / "dependencies" })
            ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
        fs::permissions(processRoot().path(), fs::perms(0711));
    }

    const fs::path data = PathLayout::get().dataFolder;
    std::optional<ProtectedRegular> protection;
};

enum class Writer { Replace, Append };

struct StateFileCase {
    const char* name;
    const char* file;
    Writer writer;
};

void PrintTo(const StateFileCase& stateFile, std::ostream* out)
{
    *out << stateFile.name;
}

bool writeAs(Writer writer, const fs::path& path, const std::string& bytes)
{
    if (writer == Writer::Replace)
        return writeFileAtomically(path, bytes).ok();
    AppendFile log;
    return log.open(path, AppendFile::Start::Append) && log.append(bytes);
}

class SharedStateFile : public StickyDataFolder, public testing::TestWithParam<std::tuple<StateFileCase, bool>> {
protected:
    void SetUp() override
    {
        prepare(std::get<1>(GetParam()));
        fs::remove(path);
    }

    void TearDown() override { fs::remove(path); }

    const StateFileCase& stateFile() const { return std::get<0>(GetParam()); }

    const fs::path path = data / stateFile().file;
};

TEST_P(SharedStateFile, IsRewrittenByAnotherAccount)
{
    const Writer writer = stateFile().writer;
    ASSERT_EQ(exitCodeAs(nobody, [&] { return writeAs(writer, path, "first\n"); }), 0);

    EXPECT_EQ(exitCodeAs(otherAccount, [&] { return writeAs(writer, path, "second\n"); }), 0);

    EXPECT_EQ(readFile(path), writer == Writer::Append ? "first\nsecond\n" : "second\n");
    struct stat status { };
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(status.st_mode & 07777, 0666u) << std::oct << (status.st_mode & 07777);
    for (const fs::directory_entry& entry : fs::directory_iterator(data))
        EXPECT_FALSE(entry.path().filename().string().starts_with(stateFile().file + std::string(".tmp-")))
            << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Table, SharedStateFile,
    testing::Combine(testing::Values(StateFileCase { "configuration", "vostreLind.conf", Writer::Replace },
                         StateFileCase { "settings", "presets.conf", Writer::Replace },
                         StateFileCase { "session", "session", Writer::Replace },
                         StateFileCase { "affiliate", "affiliate", Writer::Replace },
                         StateFileCase { "catalogueCopy", "index.json", Writer::Replace },
                         StateFileCase { "log", "vostreLind.log", Writer::Append }),
        testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Protected" : "");
    });

enum class Plant { LinkToAFileOfTheWriter, Fifo, FifoWithAReader, DependencyMarker };

struct PlantedCase {
    const char* name;
    const char* file;
    Plant plant;
};

void PrintTo(const PlantedCase& planted, std::ostream* out)
{
    *out << planted.name;
}

// Another account's entry at the name that the writer cannot replace: the
// write fails, and the writer's own file behind a link keeps its content.
class PlantedStateFile : public StickyDataFolder, public testing::TestWithParam<PlantedCase> {
protected:
    void SetUp() override
    {
        prepare(false);
        if (IsSkipped())
            return;
        fs::remove(path);
        switch (GetParam().plant) {
        case Plant::LinkToAFileOfTheWriter:
            writeFile(writersFile, "the writer's own");
            ASSERT_EQ(::chown(writersFile.c_str(), otherAccount, otherAccount), 0);
            fs::create_symlink(writersFile, path);
            break;
        case Plant::Fifo:
        case Plant::FifoWithAReader:
            ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
            break;
        case Plant::DependencyMarker:
            writeFile(path, "planted");
            ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
            break;
        }
        ASSERT_EQ(::lchown(path.c_str(), nobody, nobody), 0);
        if (GetParam().plant == Plant::FifoWithAReader)
            reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }

    void TearDown() override
    {
        if (reader >= 0)
            ::close(reader);
        fs::remove(path);
    }

    const fs::path path = data / GetParam().file;
    const fs::path writersFile = makeScratchFolder("writer") / "own";
    int reader = -1;
};

TEST_P(PlantedStateFile, IsNeitherWrittenThroughNorWaitedOn)
{
    EXPECT_EQ(exitCodeAs(otherAccount, [&] { return writeFileAtomically(path, "written").ok(); }), 1);

    switch (GetParam().plant) {
    case Plant::LinkToAFileOfTheWriter:
        EXPECT_EQ(readFile(writersFile), "the writer's own");
        break;
    case Plant::FifoWithAReader: {
        char byte = 0;
        EXPECT_LE(::read(reader, &byte, 1), 0) << "bytes were written into the FIFO";
        break;
    }
    case Plant::Fifo:
        break;
    case Plant::DependencyMarker:
        EXPECT_EQ(readFile(path), "planted");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedStateFile,
    testing::Values(PlantedCase { "linkToAFileOfTheWriter", "session", Plant::LinkToAFileOfTheWriter },
        PlantedCase { "fifo", "affiliate", Plant::Fifo },
        PlantedCase { "fifoWithAReader", "vostreLind.conf", Plant::FifoWithAReader },
        PlantedCase { "dependencyMarker", "dependencies/runtime.installed", Plant::DependencyMarker }),
    [](const auto& info) { return info.param.name; });

} // namespace
