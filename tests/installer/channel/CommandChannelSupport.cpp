#include "CommandChannelSupport.h"

#include "common/channel/CommandClientArguments.h"
#include "common/platform/ProcessInfo.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vld::test {

bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ChannelHelper::ChannelHelper(const char* name, const std::vector<std::string>& arguments, bool clearEnvironment)
{
    std::vector<std::string> words { std::string(VLD_TEST_HELPERS_DIR) + "/" + name };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    char* noEnvironment[] = { nullptr };

    int toChild[2];
    int fromChild[2];
    EXPECT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    EXPECT_EQ(
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), clearEnvironment ? noEnvironment : environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
}

ChannelHelper::~ChannelHelper()
{
    closeInput();
    if (output >= 0)
        ::close(output);
    if (!reaped)
        kill();
}

std::string ChannelHelper::readLine()
{
    std::string line;
    char c;
    while (::read(output, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void ChannelHelper::closeInput()
{
    if (input >= 0)
        ::close(input);
    input = -1;
}

int ChannelHelper::waitForExit()
{
    int status = 0;
    const bool ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        kill();
        return -1;
    }
    reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChannelHelper::kill()
{
    if (reaped)
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    reaped = true;
}

std::vector<std::string> commandClientArguments(
    int parentProcessId, const std::wstring& pipeName, const std::string& pipeFolder)
{
    CommandClientArguments arguments;
    arguments.parentProcessId = parentProcessId;
    arguments.pipeName = pipeName;
    arguments.logInfo = true;
    arguments.root = environmentVariable("VOSTRELIND_ROOT");
    arguments.pipeFolder = fromUtf8(pipeFolder);
    std::vector<std::string> words;
    for (const std::wstring& word : formatCommandClientArguments(arguments))
        words.push_back(toUtf8(word));
    return words;
}

std::string ownPipeFolder()
{
    return privateRuntimeFolder().value().string();
}

bool logContains(const std::wstring& text)
{
    return readLogFile().find(text) != std::wstring::npos;
}

} // namespace vld::test
