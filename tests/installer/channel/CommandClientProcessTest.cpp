// The command client as a real child process, driven over real sockets.

#include "CommandChannelSupport.h"

#include "common/channel/CommandClientArguments.h"
#include "common/channel/CommandPipes.h"
#include "common/platform/ProcessInfo.h"
#include "common/system/PathLayout.h"
#include "common/system/Utf8.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// The test stands in for the installer: it holds the pipes, and the client
// is started with a cleared environment, as the elevation prompt leaves it.
class CommandClientProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        pipes.setPeerCheck([](const PeerCredentials&) { return true; });
        openPipes(pipes, L"");
        client = std::make_unique<ChannelHelper>("command_client",
            commandClientArguments(static_cast<int>(currentProcessId()), pipes.getName(), ownPipeFolder()), true);
    }

    std::wstring request(std::uint32_t id, const std::vector<std::wstring>& tokens)
    {
        pipes.writeMessage(formatRequest(id, tokens));
        return awaitReply();
    }

    std::wstring awaitReply()
    {
        std::wstring reply;
        EXPECT_TRUE(waitUntil([&] { return pipes.readMessage(reply); }));
        return reply;
    }

    CommandPipes pipes;
    std::unique_ptr<ChannelHelper> client;
};

std::wstring reply(const std::wstring& id, const std::wstring& outcome, const std::wstring& message)
{
    return id + L'\0' + outcome + L'\0' + message;
}

TEST_F(CommandClientProcessTest, AnswersEachRequestAndEndsOnTerm)
{
    const fs::path scratch = makeScratchFolder("client-requests");
    const std::wstring missing = (scratch / "missing" / "folder").wstring();

    EXPECT_EQ(request(1, { L"delete", missing }), reply(L"1", L"success", L""));
    EXPECT_EQ(request(2, { L"delete", L"/tmp" }),
        reply(L"2", L"error", L"Cannot remove files from root. Please check installation folders."));
    EXPECT_EQ(request(3, { L"frobnicate", L"x" }), reply(L"3", L"error", L"Unknown command received: [frobnicate, x]"));
    // An id alone is logged and left unanswered; the next request still gets its own reply.
    pipes.writeMessage(L"4");
    EXPECT_EQ(request(5, { L"create", (scratch / "made").wstring() }), reply(L"5", L"success", L""));
    EXPECT_TRUE(fs::is_directory(scratch / "made"));
    EXPECT_TRUE(fs::exists("/tmp"));

    pipes.writeMessage(formatRequest(6, { L"term", L"ignored" }));
    EXPECT_EQ(client->waitForExit(), 0);
    // Started without any environment, it still writes to our log file.
    EXPECT_TRUE(logContains(
        L"Starting command client. pipe:" + pipes.getName() + L" parent pid:" + std::to_wstring(currentProcessId())));
    EXPECT_TRUE(logContains(L"Received broken message: [4]"));
    EXPECT_TRUE(logContains(L"Termination requested. Closing."));
}

TEST_F(CommandClientProcessTest, ARequestIdThatIsNoNumberEndsTheClient)
{
    pipes.writeMessage(std::wstring(L"seven") + L'\0' + L"delete" + L'\0' + L"/usr/lib/x");
    EXPECT_EQ(client->waitForExit(), 0);
    EXPECT_TRUE(logContains(L"Unknown error: Not a request id: 'seven'"));
}

TEST_F(CommandClientProcessTest, AClosedPipeEndsTheClient)
{
    EXPECT_EQ(request(1, { L"frobnicate" }), reply(L"1", L"error", L"Unknown command received: [frobnicate]"));
    pipes.close();
    EXPECT_EQ(client->waitForExit(), 0);
    EXPECT_TRUE(logContains(L"Pipe is dead. Closing."));
}

// An address override that other users could have written is ignored with a
// warning line; writing that line must not keep the client from serving.
TEST(CommandClientOverrideTest, AGroupWritableServerFileIsIgnoredAndTheClientServes)
{
    // Our own layout is built before the file appears: only the client meets it.
    const fs::path overrideFile = fs::path(PathLayout::get().dataFolder) / "server.txt";
    writeFile(overrideFile, "http://127.0.0.1:9/\n");
    fs::permissions(overrideFile, fs::perms(0664));
    CommandPipes pipes;
    pipes.setPeerCheck([](const PeerCredentials&) { return true; });
    openPipes(pipes, L"");
    ChannelHelper client("command_client",
        commandClientArguments(static_cast<int>(currentProcessId()), pipes.getName(), ownPipeFolder()), true);

    const fs::path made = makeScratchFolder("override-client") / "made";
    pipes.writeMessage(formatRequest(1, { L"create", made.wstring() }));
    std::wstring answer;
    EXPECT_TRUE(waitUntil([&] { return pipes.readMessage(answer); }));
    EXPECT_EQ(answer, reply(L"1", L"success", L""));
    pipes.writeMessage(formatRequest(2, { L"term" }));
    EXPECT_EQ(client.waitForExit(), 0);
    fs::remove(overrideFile);

    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(logContains(L"Ignoring " + overrideFile.wstring() + L": it is writable by other users."));
}

TEST(CommandClientParentTest, TheClientEndsSoonAfterItsParentDies)
{
    ChannelHelper parent("command_parent", { "parent", std::to_string(::geteuid()), std::getenv("XDG_RUNTIME_DIR") });
    const std::wstring name = fromUtf8(parent.readLine());
    ChannelHelper client("command_client", commandClientArguments(parent.processId(), name, ownPipeFolder()));
    ASSERT_TRUE(waitUntil([&] { return logContains(L"Opening pipe: " + name); }));

    parent.kill();
    EXPECT_EQ(client.waitForExit(), 0);
    // The parent's sockets die with it; whichever the client notices first ends it.
    EXPECT_TRUE(logContains(L"Parent process is dead. Closing.") || logContains(L"Pipe is dead. Closing."));
}

// Another process holds pipes under the expected name and asks the client
// to delete a folder: the client must refuse it and execute nothing.
struct ForeignParentCase {
    const char* label;
    bool otherUser;
};

class ForeignParentTest : public testing::TestWithParam<ForeignParentCase> {
protected:
    void TearDown() override
    {
        if (!otherUserFolder.empty())
            fs::remove_all(otherUserFolder);
    }

    std::string folderOfNobody()
    {
        char pattern[] = "/tmp/vld-command-peer-XXXXXX";
        otherUserFolder = ::mkdtemp(pattern);
        EXPECT_EQ(::chown(otherUserFolder.c_str(), 65534, 65534), 0);
        return otherUserFolder;
    }

    std::string otherUserFolder;
};

TEST_P(ForeignParentTest, IsRefusedAndNothingIsExecuted)
{
    const fs::path victim = makeScratchFolder("client-victim") / "plugins" / "keep";
    fs::create_directories(victim);
    const std::vector<std::wstring> deleteVictim { L"delete", victim.wstring() };

    std::unique_ptr<ChannelHelper> foreign;
    std::unique_ptr<CommandPipes> ownPipes;
    std::vector<std::string> arguments;
    if (GetParam().otherUser) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to run a peer as another user";
        // The right process id, but running as another user than the one who started the client.
        const std::string runtime = folderOfNobody();
        foreign = std::make_unique<ChannelHelper>(
            "command_parent", std::vector<std::string> { "parent", "65534", runtime, "delete", victim.string() });
        const std::wstring name = fromUtf8(foreign->readLine());
        arguments = commandClientArguments(foreign->processId(), name, runtime + "/vostrelind");
    } else {
        // Our own user, but not the process named as the parent.
        ownPipes = std::make_unique<CommandPipes>();
        ownPipes->setPeerCheck([](const PeerCredentials&) { return true; });
        openPipes(*ownPipes, L"");
        ownPipes->writeMessage(formatRequest(1, deleteVictim));
        arguments = commandClientArguments(1, ownPipes->getName(), ownPipeFolder());
    }

    ChannelHelper client("command_client", arguments);
    EXPECT_EQ(client.waitForExit(), 0);
    EXPECT_TRUE(fs::is_directory(victim));
    EXPECT_TRUE(logContains(L"Refused a peer of pipe"));
}

INSTANTIATE_TEST_SUITE_P(Peers, ForeignParentTest,
    testing::Values(ForeignParentCase { "otherProcess", false }, ForeignParentCase { "otherUser", true }),
    [](const testing::TestParamInfo<ForeignParentCase>& info) { return std::string(info.param.label); });

TEST(CommandClientRoleTest, EndsWithCodeOneWithoutAProcessIdOrAPipeName)
{
    const std::vector<std::vector<std::wstring>> broken {
        {},
        { L"--commandClient" },
        { L"--commandClient", L"12" },
        { L"--commandClient", L"twelve", L"1_2_3_4" },
        { L"--commandClient", L"0", L"1_2_3_4" },
        { L"--commandClient", L"12", L"" },
    };
    for (const auto& arguments : broken)
        EXPECT_EQ(runCommandClientRole(arguments), 1) << arguments.size();
}

TEST(CommandClientRoleTest, ArgumentsRoundTrip)
{
    CommandClientArguments arguments;
    arguments.parentProcessId = 4242;
    arguments.pipeName = L"1205_3000000000_77_9";
    arguments.logInfo = true;
    arguments.root = L"/srv/root with blank";
    arguments.pipeFolder = L"/run/user/1000/vostrelind";
    const auto parsed = parseCommandClientArguments(formatCommandClientArguments(arguments));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->parentProcessId, 4242);
    EXPECT_EQ(parsed->pipeName, arguments.pipeName);
    EXPECT_TRUE(parsed->logInfo);
    EXPECT_EQ(parsed->root, arguments.root);
    EXPECT_EQ(parsed->pipeFolder, arguments.pipeFolder);
}

} // namespace
