/*
 * Tests NamedPipe over Unix sockets against a helper process, pipe_peer, which sends or writes raw
 * bytes and lives until its standard input closes. The tests cover the frame layout on the wire,
 * reassembly of split frames, closing when the writer ends, the cap on announced message length,
 * refusal of peers or servers run by another user, closing while connecting or idle, and the error
 * text of failed opens. LogCapture records log events so that the tests can check the warnings and
 * notices the pipe emits.
 */
#include "common/system/NamedPipe.h"

#include "common/platform/SystemErrorText.h"
#include "common/system/Log.h"
#include "common/system/Ptr.h"
#include "support/PipedProcess.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn needs the environment passed explicitly; the helper inherits this process's
// environment through it.
extern char** environ;

using namespace vld;

namespace {

using vld::test::waitUntil;

// The pipe_peer helper, which lives until its standard input is closed.
class PeerProcess {
public:
    // Puts the helper path in front of the arguments, so arguments[0] becomes argv[0]. The child's
    // standard input is the read end of a new pipe, and the child closes the write end. The parent
    // keeps only the write end, so the child sees end of input once finish closes it.
    explicit PeerProcess(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), std::string(VLD_TEST_HELPERS_DIR) + "/pipe_peer");
        std::vector<char*> argv;
        // argv points into the strings of arguments, which stay alive until posix_spawn has
        // returned.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int input[2];
        EXPECT_EQ(::pipe(input), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        EXPECT_EQ(posix_spawn(&process, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        inputEnd = input[1];
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() { finish(); }

    // Lets the peer end and returns its exit status.
    int finish()
    {
        // finish can run more than once: later calls close and wait for nothing and report the
        // status kept from the first wait. A peer ended by a signal reports -1.
        if (inputEnd >= 0)
            ::close(inputEnd);
        inputEnd = -1;
        if (process > 0)
            ::waitpid(process, &status, 0);
        process = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t process = 0;
    int inputEnd = -1;
    int status = 0;
};

// Subscribes to the log event for as long as it lives and stores each text prefixed by WARN for
// level 1 and INFO for any other level. The mutex lets contains run while the callback appends
// from whichever thread raises the event.
class LogCapture {
public:
    LogCapture()
    {
        logEvent().connect(token, [this](int level, const wchar_t* text) {
            std::lock_guard lock(mutex);
            lines.push_back((level == 1 ? L"WARN " : L"INFO ") + std::wstring(text));
        });
    }

    bool contains(const std::wstring& line) const
    {
        std::lock_guard lock(mutex);
        for (const std::wstring& logged : lines) {
            if (logged.find(line) != std::wstring::npos)
                return true;
        }
        return false;
    }

private:
    ptr<int> token = makePtr<int>(0);
    mutable std::mutex mutex;
    std::vector<std::wstring> lines;
};

std::vector<std::string> readMessages(NamedPipe& pipe, std::size_t count)
{
    std::vector<std::string> messages;
    // Each poll drains every message that is ready before comparing the count, so back-to-back
    // frames are not left unread.
    waitUntil([&] {
        std::string message;
        while (pipe.read(message))
            messages.push_back(message);
        return messages.size() >= count;
    });
    return messages;
}

std::string socketPathFor(const std::string& name)
{
    // Socket files live under $XDG_RUNTIME_DIR/vostrelind, and the folder is created on demand;
    // the wire test binds its own listener at the same path the pipe client uses.
    const std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/vostrelind";
    boost::filesystem::create_directories(folder);
    return folder + "/" + name;
}

TEST(NamedPipe, PutsLengthPrefixedFramesOnTheWire)
{
    const std::string path = socketPathFor("wire");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ::unlink(path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    PeerProcess peer({"send", "wire", "abc", ""});
    const int connection = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    // Each message is a four-byte little-endian length and its bytes; the empty second message is
    // a bare zero length.
    const std::string expected("\x03\x00\x00\x00"
                               "abc"
                               "\x00\x00\x00\x00",
                               11);
    std::string received;
    // recv may return the bytes in pieces, so reading continues until all 11 have arrived, waiting
    // up to 20 s for each piece.
    while (received.size() < expected.size()) {
        pollfd watched {connection, POLLIN, 0};
        ASSERT_GT(::poll(&watched, 1, 20000), 0);
        char buffer[64];
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        ASSERT_GT(count, 0);
        received.append(buffer, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(received, expected);
    ::close(connection);
    ::close(listener);
    ::unlink(path.c_str());
    EXPECT_EQ(peer.finish(), 0);
}

TEST(NamedPipe, ReassemblesFragmentedAndBackToBackFrames)
{
    NamedPipe pipe;
    pipe.create(L"fragments", NamedPipeMode::Read);
    // The hex chunks are written separately and cut through length prefixes and payloads; joined,
    // they form three frames, which the reader must rebuild as "abc", "" and "xy".
    PeerProcess peer({"raw", "fragments", "0300", "000061", "6263000000000200", "00007879"});
    EXPECT_EQ(readMessages(pipe, 3), (std::vector<std::string>{"abc", "", "xy"}));
    EXPECT_EQ(pipe.getState(), NamedPipeState::Open);
    EXPECT_EQ(peer.finish(), 0);
}

TEST(NamedPipe, ReadEndClosesWhenTheWritingProcessEnds)
{
    NamedPipe pipe;
    pipe.create(L"vanishing", NamedPipeMode::Read);
    PeerProcess peer({"send", "vanishing", "hello"});
    EXPECT_EQ(readMessages(pipe, 1), std::vector<std::string>{"hello"});
    ASSERT_TRUE(pipe.getPeer().has_value());
    // The helper runs as the same user, so the peer credentials must report this process's
    // effective user id.
    EXPECT_EQ(pipe.getPeer()->userId, static_cast<std::uint32_t>(geteuid()));
    EXPECT_EQ(peer.finish(), 0);
    // A writer that ends normally closes the read end without setting an error text.
    EXPECT_TRUE(waitUntil([&] { return pipe.getState() == NamedPipeState::Closed; }));
    EXPECT_EQ(pipe.getError(), L"");
}

// maximum is the cap given to the pipe; frame is the hex the helper writes raw; delivered tells
// whether the message should come through.
struct LengthCase {
    const char* name;
    std::uint32_t maximum;
    std::string frame;
    bool delivered;
};

class AnnouncedLength : public testing::TestWithParam<LengthCase> {};

TEST_P(AnnouncedLength, AboveTheCapClosesThePipe)
{
    LogCapture log;
    NamedPipe pipe;
    // The cap is set before create so that it applies from the first frame.
    pipe.setMaximumMessageSize(GetParam().maximum);
    const std::wstring name = L"length-" + std::wstring(GetParam().name, GetParam().name + std::strlen(GetParam().name));
    pipe.create(name, NamedPipeMode::Read);
    PeerProcess peer({"raw", std::string("length-") + GetParam().name, GetParam().frame});
    if (GetParam().delivered) {
        EXPECT_EQ(readMessages(pipe, 1), std::vector<std::string>{"abcdefgh"});
        EXPECT_EQ(pipe.getState(), NamedPipeState::Open);
    } else {
        // An oversized length closes the pipe and logs a warning naming it; no payload is
        // delivered afterwards.
        EXPECT_TRUE(waitUntil([&] { return pipe.getState() == NamedPipeState::Closed; }));
        EXPECT_TRUE(log.contains(L"WARN Closing pipe '" + name + L"'"));
        std::string message;
        EXPECT_FALSE(pipe.read(message));
    }
    EXPECT_EQ(peer.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnnouncedLength,
    testing::Values(LengthCase{"allOnesDefaultCap", defaultMaximumPipeMessageSize, "ffffffff", false},
                    LengthCase{"justAboveDefaultCap", defaultMaximumPipeMessageSize, "01000001", false},
                    LengthCase{"atSmallCap", 8, "080000006162636465666768", true},
                    LengthCase{"aboveSmallCap", 8, "09000000616263646566676869", false}),
    [](const auto& info) { return info.param.name; });

TEST(NamedPipe, ServerRefusesAPeerOfAnotherUserAndKeepsWaiting)
{
    LogCapture log;
    NamedPipe pipe;
    // Adding 4242 gives a user id that cannot match the helper, so each connection is refused.
    pipe.setPeerUserId(static_cast<std::uint32_t>(geteuid()) + 4242);
    pipe.create(L"stranger", NamedPipeMode::Read);
    PeerProcess peer({"send", "stranger", "payload"});
    EXPECT_TRUE(waitUntil([&] { return log.contains(L"WARN Refused a peer of pipe 'stranger'"); }));
    // A refused peer does not end the wait: the pipe stays Connecting, and close then logs the
    // abort.
    EXPECT_EQ(pipe.getState(), NamedPipeState::Connecting);
    std::string message;
    EXPECT_FALSE(pipe.read(message));
    pipe.close();
    EXPECT_TRUE(log.contains(L"INFO Aborted opening pipe 'stranger'"));
    EXPECT_EQ(peer.finish(), 0);
}

TEST(NamedPipe, ClientRefusesAServerOfAnotherUser)
{
    NamedPipe server;
    server.create(L"foreign-server", NamedPipeMode::Write);
    // create can return before the socket file exists; without the wait, open could fail as if no
    // server were there.
    ASSERT_TRUE(waitUntil([] { return boost::filesystem::exists(socketPathFor("foreign-server")); }));
    NamedPipe client;
    client.setPeerUserId(static_cast<std::uint32_t>(geteuid()) + 4242);
    client.open(L"foreign-server", NamedPipeMode::Read);
    EXPECT_TRUE(waitUntil([&] { return client.getState() == NamedPipeState::Closed; }));
    // Refusing a server of another user ends the client with the text for EPERM.
    EXPECT_EQ(client.getError(), L"Could not open named pipe. Error: '" + systemErrorText(EPERM) + L"'");
}

TEST(NamedPipe, CloseWhileWaitingForAPeerAborts)
{
    LogCapture log;
    NamedPipe pipe;
    pipe.create(L"lonely", NamedPipeMode::Read);
    pipe.close();
    EXPECT_EQ(pipe.getState(), NamedPipeState::Closed);
    EXPECT_EQ(pipe.getError(), L"");
    EXPECT_TRUE(log.contains(L"INFO Aborted opening pipe 'lonely'"));
    // Aborting the wait also removes the socket file.
    EXPECT_FALSE(boost::filesystem::exists(socketPathFor("lonely")));
}

TEST(NamedPipe, CloseWhileOpenAndIdleReturns)
{
    NamedPipe reader;
    reader.create(L"idle", NamedPipeMode::Read);
    PeerProcess peer({"send", "idle"});
    ASSERT_TRUE(waitUntil([&] { return reader.getState() == NamedPipeState::Open; }));
    reader.close();
    EXPECT_EQ(reader.getState(), NamedPipeState::Closed);
    EXPECT_EQ(peer.finish(), 0);
}

struct OpenFailureCase {
    const char* name;
    std::wstring pipeName;
    int errorCode;
};

class OpenFailure : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailure, EndsClosedWithTheErrorText)
{
    NamedPipe pipe;
    pipe.open(GetParam().pipeName, NamedPipeMode::Read);
    // The open finishes in the background, so the test waits for Closed before it reads the error.
    EXPECT_TRUE(waitUntil([&] { return pipe.getState() == NamedPipeState::Closed; }));
    EXPECT_EQ(pipe.getError(),
              L"Could not open named pipe. Error: '" + systemErrorText(GetParam().errorCode) + L"'");
}

// A missing server gives ENOENT. An empty name, "..", or a name that climbs out of the socket
// folder is rejected with EINVAL.
INSTANTIATE_TEST_SUITE_P(Table, OpenFailure,
                         testing::Values(OpenFailureCase{"noServer", L"nobody-listens", ENOENT},
                                         OpenFailureCase{"empty", L"", EINVAL},
                                         OpenFailureCase{"parent", L"..", EINVAL},
                                         OpenFailureCase{"climbsOut", L"../../etc/x", EINVAL}),
                         [](const auto& info) { return info.param.name; });

TEST(NamedPipe, InvalidModeFailsWithItsText)
{
    NamedPipe pipe;
    pipe.create(L"modeless", NamedPipeMode::None);
    EXPECT_TRUE(waitUntil([&] { return pipe.getState() == NamedPipeState::Closed; }));
    EXPECT_EQ(pipe.getError(), L"Invalid pipe mode");
}

// A reader ignores write, and read on a writer returns false without a message.
TEST(NamedPipe, WrongDirectionCallsDoNothing)
{
    NamedPipe reader;
    reader.open(L"nobody-listens", NamedPipeMode::Read);
    reader.write("dropped");
    std::string message;
    EXPECT_FALSE(reader.read(message));

    NamedPipe writer;
    writer.open(L"nobody-listens", NamedPipeMode::Write);
    writer.write("queued");
    EXPECT_FALSE(writer.read(message));
}

} // namespace
