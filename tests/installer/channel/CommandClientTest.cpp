// The installer's side of the command channel: escalation, the client's
// lifecycle, and the matching of replies to requests.

#include "CommandChannelSupport.h"

#include "common/channel/CommandClient.h"
#include "common/channel/CommandTask.h"
#include "common/platform/ProcessInfo.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"
#include "installer/support/AsNobody.h"
#include "installer/support/PackageFixtures.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

class FakeProcess : public Process {
public:
    FakeProcess(int state, int processId)
        : state(state)
        , processId(processId)
    {
    }
    int getState() override { return state; }
    std::wstring getError() override
    {
        if (state != 0)
            return L"";
        return declined ? L"The request for administrator rights was dismissed." : L"Cannot start pkexec";
    }
    int getProcessId() override { return processId; }
    bool wasDeclined() override { return state == 0 && declined; }

    int state;
    int processId;
    bool declined = true;
};

// Records every start; the process it hands out is chosen by the test.
struct RecordingLauncher {
    std::vector<std::vector<std::wstring>> starts;
    std::vector<std::wstring> programs;
    std::function<ptr<Process>(const std::vector<std::wstring>&)> start;

    ProcessLauncher launcher()
    {
        return [this](const std::wstring& program, const std::vector<std::wstring>& arguments, bool elevated) {
            EXPECT_TRUE(elevated);
            starts.push_back(arguments);
            programs.push_back(program);
            return start(arguments);
        };
    }
};

std::size_t countLines(const std::vector<std::wstring>& lines, const std::wstring& prefix)
{
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::wstring& line) { return line.rfind(prefix, 0) == 0; }));
}

// Programs are large: compared in blocks, not character by character.
bool sameContent(const fs::path& one, const fs::path& other)
{
    std::ifstream first(one.string(), std::ios::binary);
    std::ifstream second(other.string(), std::ios::binary);
    std::ostringstream firstBytes;
    std::ostringstream secondBytes;
    firstBytes << first.rdbuf();
    secondBytes << second.rdbuf();
    return first && second && firstBytes.str() == secondBytes.str();
}

struct Outcome {
    bool success = false;
    std::wstring message;
};

Outcome awaitResponse(CommandClient& client, std::uint32_t id)
{
    Outcome outcome;
    EXPECT_TRUE(waitUntil(
        [&] { return client.receiveResponse(id, outcome.success, outcome.message) != CommandClient::Reply::Open; }));
    return outcome;
}

TEST(CommandClientTest, StartsTheRealClientOnceForSeveralCommandsAndAgainAfterItWasKilled)
{
    const fs::path scratch = makeScratchFolder("channel-real");
    LogCapture log;
    RecordingLauncher recorder;
    ptr<Process> lastClient;
    recorder.start = [&](const std::vector<std::wstring>& arguments) {
        lastClient
            = plainProcessLauncher()(fromUtf8(std::string(VLD_TEST_HELPERS_DIR) + "/command_client"), arguments, true);
        return lastClient;
    };
    {
        CommandClient client(recorder.launcher());
        for (const char* name : { "a", "b", "c" }) {
            const std::uint32_t id = client.sendCommand({ L"delete", (scratch / name).wstring() });
            ASSERT_NE(id, 0u);
            const Outcome outcome = awaitResponse(client, id);
            EXPECT_TRUE(outcome.success) << toUtf8(outcome.message);
        }
        EXPECT_EQ(countLines(log.infos(), L"Launching process: "), 1u);
        ASSERT_EQ(recorder.starts.size(), 1u);
        EXPECT_EQ(recorder.starts[0][1], std::to_wstring(currentProcessId()));

        ::kill(lastClient->getProcessId(), SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return lastClient->getState() == 2; }));
        const std::uint32_t afterKill = client.sendCommand({ L"delete", (scratch / "d").wstring() });
        EXPECT_TRUE(awaitResponse(client, afterKill).success);
        ASSERT_EQ(recorder.starts.size(), 2u);
        EXPECT_NE(recorder.starts[1][2], recorder.starts[0][2]);
    }
    // Destroying the channel asks the running client to end.
    EXPECT_TRUE(waitUntil([&] { return logContains(L"Termination requested. Closing."); }));
    // The line comes before the process has ended.
    EXPECT_TRUE(waitUntil([&] { return lastClient->getState() == 2; }));
}

TEST(CommandClientTest, ADeclinedStartFailsEveryEscalationWithoutAskingAgainUntilDropped)
{
    RecordingLauncher recorder;
    recorder.start = [](const std::vector<std::wstring>&) { return makePtr<FakeProcess>(0, 0); };
    CommandClient client(recorder.launcher());

    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint32_t id = client.sendCommand({ L"delete", L"/usr/lib/x" });
        ASSERT_NE(id, 0u);
        const Outcome outcome = awaitResponse(client, id);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.message, L"Could not execute command. Please try again.");
    }
    EXPECT_EQ(recorder.starts.size(), 1u);

    client.dropExitedHelper();
    client.sendCommand({ L"delete", L"/usr/lib/x" });
    ASSERT_EQ(recorder.starts.size(), 2u);
    EXPECT_NE(recorder.starts[1][2], recorder.starts[0][2]);
}

// The program's own file may lie where another account can rename its own
// program into place; the client runs from a copy only this user can change.
TEST(CommandClientTest, StartsTheClientFromOnePrivateCopyOfThisProgramRemovedAtTheEnd)
{
    const Result<fs::path> privateFolder = privateRuntimeFolder();
    ASSERT_TRUE(privateFolder.ok());
    RecordingLauncher recorder;
    recorder.start = [](const std::vector<std::wstring>&) { return makePtr<FakeProcess>(0, 0); };
    fs::path program;
    {
        CommandClient client(recorder.launcher());
        client.ensureProcess();
        client.dropExitedHelper();
        client.ensureProcess();

        ASSERT_EQ(recorder.programs.size(), 2u);
        EXPECT_EQ(recorder.programs[1], recorder.programs[0]);
        program = recorder.programs[0];
        EXPECT_EQ(program.parent_path(), privateFolder.value());
        struct stat status { };
        ASSERT_EQ(::lstat(program.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, ::geteuid());
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        EXPECT_TRUE(sameContent(program, "/proc/self/exe"));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(program)));
}

TEST(CommandClientTest, PassesLogInfoExactlyAtLevelTwo)
{
    const int savedLevel = logLevel;
    for (const int level : { 1, 2 }) {
        logLevel = level;
        RecordingLauncher recorder;
        recorder.start = [](const std::vector<std::wstring>&) { return makePtr<FakeProcess>(0, 0); };
        CommandClient client(recorder.launcher());
        client.ensureProcess();
        ASSERT_EQ(recorder.starts.size(), 1u);
        const auto& arguments = recorder.starts[0];
        EXPECT_EQ(std::count(arguments.begin(), arguments.end(), L"--logInfo"), level == 2 ? 1 : 0);
    }
    logLevel = savedLevel;
}

// The test plays the command client: it holds the other ends of the pipes
// and writes the replies of each case.
struct ReplyCase {
    const char* label;
    std::vector<std::wstring> replies; // "$" stands for U+0000
    bool success;
    std::wstring message;
};

std::wstring withSeparators(std::wstring text)
{
    std::replace(text.begin(), text.end(), L'$', L'\0');
    return text;
}

class ScriptedClientTest : public testing::TestWithParam<ReplyCase> { };

TEST_P(ScriptedClientTest, MatchesTheReplyToTheAwaitedRequest)
{
    RecordingLauncher recorder;
    recorder.start = [](const std::vector<std::wstring>&) {
        return makePtr<FakeProcess>(1, static_cast<int>(currentProcessId()));
    };
    CommandClient client(recorder.launcher());
    EXPECT_EQ(client.sendCommand({ L"delete", L"/usr/lib/first" }), 1u);
    EXPECT_EQ(client.sendCommand({ L"delete", L"/usr/lib/second" }), 2u);

    CommandPipes clientEnds;
    clientEnds.setPeerCheck([](const PeerCredentials&) { return true; });
    openPipes(clientEnds, recorder.starts.at(0).at(2));
    std::wstring request;
    ASSERT_TRUE(waitUntil([&] { return clientEnds.readMessage(request); }));
    EXPECT_EQ(request, withSeparators(L"1$delete$/usr/lib/first"));

    for (const std::wstring& reply : GetParam().replies)
        clientEnds.writeMessage(withSeparators(reply));
    const Outcome outcome = awaitResponse(client, 2);
    EXPECT_EQ(outcome.success, GetParam().success);
    EXPECT_EQ(outcome.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Replies, ScriptedClientTest,
    testing::Values(ReplyCase { "successWithEmptyMessage", { L"2$success$" }, true, L"" },
        ReplyCase { "error", { L"2$error$Disk full" }, false, L"Disk full" },
        ReplyCase { "lateReplySkipped", { L"1$success$", L"2$error$boom" }, false, L"boom" },
        ReplyCase { "higherIdOutOfSync", { L"3$success$" }, false, L"Command queue out of sync: [3, success, ]" },
        ReplyCase { "broken", { L"2$success" }, false, L"Received broken response: [2, success]" }),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.label); });

TEST(CommandClientTest, AProcessOtherThanTheLaunchedClientCannotAnswer)
{
    RecordingLauncher recorder;
    // The launched client is pid 1, never us.
    recorder.start = [](const std::vector<std::wstring>&) { return makePtr<FakeProcess>(1, 1); };
    CommandClient client(recorder.launcher());
    const std::uint32_t id = client.sendCommand({ L"delete", L"/usr/lib/x" });

    CommandPipes impostor;
    impostor.setPeerCheck([](const PeerCredentials&) { return true; });
    openPipes(impostor, recorder.starts.at(0).at(2));
    impostor.writeMessage(std::wstring(L"1") + L'\0' + L"success" + L'\0');
    EXPECT_TRUE(waitUntil([&] { return impostor.receiveState() == NamedPipeState::Closed; }));

    bool success = true;
    std::wstring message;
    EXPECT_EQ(client.receiveResponse(id, success, message), CommandClient::Reply::Open);
    EXPECT_TRUE(logContains(L"Refused a peer of pipe"));
}

TEST(CommandTaskTest, AFailureInProcessIsFinalAndNeverStartsTheClient)
{
    RecordingLauncher recorder;
    recorder.start = [](const std::vector<std::wstring>&) { return makePtr<FakeProcess>(0, 0); };
    CommandClient client(recorder.launcher());
    const ptr<CommandTask> task = client.remove(L"/usr");
    task->runToCompletion();
    EXPECT_EQ(task->getState(), TaskState::Failed);
    EXPECT_EQ(task->getError().getMessage(), L"Cannot remove files from root. Please check installation folders.");
    const ptr<CommandTask> fine = client.createFolder((makeScratchFolder("task-create") / "new").wstring());
    fine->runToCompletion();
    EXPECT_EQ(fine->getState(), TaskState::Succeeded);
    EXPECT_TRUE(recorder.starts.empty());
}

// Runs the installer's side as "nobody" with the given role and arguments,
// its client as root, and returns the lines it printed.
std::vector<std::string> runEscalation(const char* role, const std::vector<std::string>& requestArguments)
{
    char pattern[] = "/tmp/vld-escalation-XXXXXX";
    const std::string runtime = ::mkdtemp(pattern);
    EXPECT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
    std::vector<std::string> arguments { role, runtime, std::string(VLD_TEST_HELPERS_DIR) + "/command_client" };
    arguments.insert(arguments.end(), requestArguments.begin(), requestArguments.end());
    // The leak checker cannot trace a process that changed its users; this one is checked elsewhere.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const std::string savedOptions = sanitizerOptions ? sanitizerOptions : "";
    ::setenv("ASAN_OPTIONS", (savedOptions + ":detect_leaks=0").c_str(), 1);
    ChannelHelper installer("command_parent", arguments);
    ::setenv("ASAN_OPTIONS", savedOptions.c_str(), 1);
    std::vector<std::string> lines;
    for (std::string line = installer.readLine(); !line.empty(); line = installer.readLine())
        lines.push_back(line);
    EXPECT_EQ(installer.waitForExit(), 0);
    fs::remove_all(runtime);
    return lines;
}

// The whole escalation for real: the installer's side runs as "nobody" and is
// refused by a root-owned folder; the client it launches runs as root.
TEST(CommandEscalationTest, ACommandRefusedForLackOfRightsSucceedsThroughTheClient)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the installer's side as another user";
    const fs::path protectedFolder = makeScratchFolder("escalation") / "plugins";
    const std::vector<std::string> victims { (protectedFolder / "one").string(), (protectedFolder / "two").string() };
    for (const std::string& victim : victims)
        fs::create_directories(victim);
    const fs::path sentinel = protectedFolder.parent_path() / "sentinel";
    fs::create_directories(sentinel);

    EXPECT_EQ(runEscalation("escalate", victims), (std::vector<std::string> { "2 ", "2 ", "launches 1" }));
    for (const std::string& victim : victims)
        EXPECT_FALSE(fs::exists(victim));
    EXPECT_TRUE(fs::is_directory(sentinel));
}

// Root's client unpacks for the user it serves: that user's own package, in
// the shared cache, goes into a folder that only root may write.
TEST(CommandEscalationTest, TheClientUnpacksAPackageOfTheUserItServes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the installer's side as another user";
    const fs::path machine = makeScratchFolder("escalated-unzip");
    const fs::path cache = machine / "cache";
    fs::create_directories(cache);
    openToEveryone(machine);
    const fs::path package = cache / "comp.zip";
    writeZip(package, { { "Comp.vst3_64/Contents/x86_64-linux/Comp.so", "comp" } });
    ASSERT_EQ(::chown(package.c_str(), nobodyUserId, nobodyUserId), 0);
    closeToEveryone(machine);
    const fs::path plugins = machine / "plugins";
    fs::create_directories(plugins);
    closeToEveryone(plugins);

    EXPECT_EQ(runEscalation("escalate-unzip", { package.string(), "Comp.vst3_64", (plugins / "Comp.vst3").string() }),
        (std::vector<std::string> { "2 ", "launches 1" }));
    EXPECT_EQ(readFile(plugins / "Comp.vst3/Contents/x86_64-linux/Comp.so"), "comp");
}

// A file that the user reaches through a link of its own, in a folder of its
// own (a cache folder kept elsewhere), is copied by root's client, whose own
// walk follows no link of another account.
TEST(CommandEscalationTest, TheClientCopiesAFileTheUserReachesThroughItsOwnLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the installer's side as another user";
    const fs::path machine = makeScratchFolder("escalated-copy");
    openToEveryone(machine);
    const fs::path home = machine / "home";
    const fs::path kept = machine / "kept";
    for (const fs::path& folder : { home, kept }) {
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), nobodyUserId, nobodyUserId), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    }
    fs::create_directory_symlink(kept, home / "cache");
    ASSERT_EQ(::lchown((home / "cache").c_str(), nobodyUserId, nobodyUserId), 0);
    writeFile(kept / "draft", "draft");
    ASSERT_EQ(::chown((kept / "draft").c_str(), nobodyUserId, nobodyUserId), 0);
    ASSERT_EQ(::chmod((kept / "draft").c_str(), 0644), 0);
    closeToEveryone(machine);
    const fs::path plugins = machine / "plugins";
    fs::create_directories(plugins);
    closeToEveryone(plugins);

    EXPECT_EQ(runEscalation("escalate-copy", { (home / "cache/draft").string(), (plugins / "copy").string() }),
        (std::vector<std::string> { "2 ", "launches 1" }));
    EXPECT_EQ(readFile(plugins / "copy"), "draft");
}

// A command with root's rights alone: it goes to the client where an earlier
// command of the run started it, and else fails without starting one and
// without making anything with the user's rights.
struct SharedCommandCase {
    const char* label;
    bool clientStarted;
    const char* outcome;
};

class SharedCommandTest : public testing::TestWithParam<SharedCommandCase> { };

TEST_P(SharedCommandTest, GoesToTheClientOnlyWhereItRunsAlready)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the installer's side as another user";
    const SharedCommandCase& c = GetParam();
    const fs::path machine = makeScratchFolder("shared-command");
    const fs::path refused = machine / "plugins" / "old";
    fs::create_directories(refused);
    const fs::path shared = machine / "shared";
    fs::create_directories(shared);
    openToEveryone(shared);
    closeToEveryone(machine);
    closeToEveryone(shared);

    const std::vector<std::string> lines
        = runEscalation("create-shared", { c.clientStarted ? refused.string() : "-", (shared / "presets").string() });

    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.clientStarted ? "launches 1" : "launches 0");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind(c.outcome, 0), 0u) << lines[lines.size() - 2];
    struct stat status { };
    if (c.clientStarted) {
        ASSERT_EQ(::lstat((shared / "presets").c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 0u);
    } else {
        EXPECT_FALSE(fs::exists(shared / "presets"));
    }
}

INSTANTIATE_TEST_SUITE_P(Clients, SharedCommandTest,
    testing::Values(SharedCommandCase { "startedByAnEarlierCommand", true, "2 " },
        SharedCommandCase {
            "none", false, "3 This change is made for all users of the machine and needs administrator" }),
    [](const testing::TestParamInfo<SharedCommandCase>& info) { return std::string(info.param.label); });

// A command with root's rights alone that was not done says why: only a
// declined prompt is an administrator's refusal.
enum class ClientFate {
    NeverStarted,
    StartFailedBeforeAPrompt,
    PromptDeclined,
    EndedBeforeTheCommand,
    EndedWhileTheCommandWaits,
    AnsweredWithAnError,
};

struct UndoneSharedCase {
    const char* label;
    ClientFate fate;
    std::wstring error;
};

void PrintTo(const UndoneSharedCase& c, std::ostream* out)
{
    *out << c.label;
}

class UndoneSharedCommandTest : public testing::TestWithParam<UndoneSharedCase> { };

TEST_P(UndoneSharedCommandTest, SaysWhatBecameOfTheClient)
{
    const ClientFate fate = GetParam().fate;
    RecordingLauncher recorder;
    const ptr<FakeProcess> process = makePtr<FakeProcess>(1, static_cast<int>(currentProcessId()));
    recorder.start = [&](const std::vector<std::wstring>&) { return process; };
    CommandClient client(recorder.launcher());
    if (fate != ClientFate::NeverStarted)
        client.ensureProcess();
    // The test plays a running client; connected before the user's run, which may not make its sockets.
    CommandPipes clientEnds;
    if (fate == ClientFate::EndedWhileTheCommandWaits || fate == ClientFate::AnsweredWithAnError) {
        clientEnds.setPeerCheck([](const PeerCredentials&) { return true; });
        openPipes(clientEnds, recorder.starts.at(0).at(2));
        ASSERT_TRUE(waitUntil([&] {
            return clientEnds.sendState() == NamedPipeState::Open && clientEnds.receiveState() == NamedPipeState::Open;
        }));
    }
    if (fate == ClientFate::StartFailedBeforeAPrompt || fate == ClientFate::PromptDeclined)
        process->state = 0;
    process->declined = fate == ClientFate::PromptDeclined;
    if (fate == ClientFate::EndedBeforeTheCommand)
        process->state = 2;

    // A user's run: root's own would do the command itself.
    std::optional<AsAccount> user;
    if (::geteuid() == 0)
        user.emplace(nobodyUserId);
    const ptr<CommandTask> task = client.createFolder(L"/usr/lib/vostrelind-shared", Rights::Shared);
    task->run();
    if (task->getState() == TaskState::Running) {
        std::wstring request;
        ASSERT_TRUE(waitUntil([&] { return clientEnds.readMessage(request); }));
        if (fate == ClientFate::EndedWhileTheCommandWaits)
            process->state = 2;
        if (fate == ClientFate::AnsweredWithAnError)
            clientEnds.writeMessage(withSeparators(L"1$error$Disk full"));
        task->runToCompletion();
    }
    user.reset();

    EXPECT_EQ(task->getState(), TaskState::Failed);
    EXPECT_EQ(task->getError().getMessage(), GetParam().error);
    EXPECT_EQ(recorder.starts.size(), fate == ClientFate::NeverStarted ? 0u : 1u);
}

const std::wstring notAskedFor = L"This change is made for all users of the machine and needs administrator rights, "
                                 L"which were not asked for.";
const std::wstring clientEnded = L"The administrator process ended before the change was made.";

INSTANTIATE_TEST_SUITE_P(Fates, UndoneSharedCommandTest,
    testing::Values(UndoneSharedCase { "neverStarted", ClientFate::NeverStarted, notAskedFor },
        UndoneSharedCase { "startFailedBeforeAPrompt", ClientFate::StartFailedBeforeAPrompt, notAskedFor },
        UndoneSharedCase { "promptDeclined", ClientFate::PromptDeclined,
            L"Administrator rights were not granted: an administrator must allow this change, which is made for all "
            L"users of the machine." },
        UndoneSharedCase { "endedBeforeTheCommand", ClientFate::EndedBeforeTheCommand, clientEnded },
        UndoneSharedCase { "endedWhileTheCommandWaits", ClientFate::EndedWhileTheCommandWaits, clientEnded },
        UndoneSharedCase { "answeredWithAnError", ClientFate::AnsweredWithAnError, L"Disk full" }),
    [](const testing::TestParamInfo<UndoneSharedCase>& info) { return std::string(info.param.label); });

// What root's client refused is not done again with the user's rights: here
// a link in the user's own folder, which the user's walk follows and root's
// does not.
TEST(SharedCommandTest, ACommandTheClientAnsweredWithAnErrorFails)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the installer's side as another user";
    const fs::path machine = makeScratchFolder("shared-command-refused");
    openToEveryone(machine);
    const fs::path refused = machine / "plugins" / "old";
    fs::create_directories(refused);
    const fs::path own = machine / "own";
    fs::create_directories(own / "target");
    fs::create_directory_symlink(own / "target", own / "link");
    for (const fs::path& entry : { own, own / "target", own / "link" })
        ASSERT_EQ(::lchown(entry.c_str(), nobodyUserId, nobodyUserId), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0755), 0);

    const std::vector<std::string> lines
        = runEscalation("create-shared", { refused.string(), (own / "link/presets").string() });

    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 2), "3 ") << lines[1];
    EXPECT_EQ(lines[2], "launches 1");
    EXPECT_FALSE(fs::exists(own / "target/presets"));
}

} // namespace
