/*
 * Starts a program with pipes on its standard input and output, so that a test can read the lines
 * it prints, close its input, and then wait for its exit within a deadline or kill it. The reaped
 * flag, set by waitForExit and kill, stops kill and the destructor from signalling or waiting for
 * a child that has already been reaped.
 */
#include "support/PipedProcess.h"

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

PipedProcess::PipedProcess(const std::string& program, const std::vector<std::string>& arguments, bool clearEnvironment)
{
    std::vector<std::string> words { program };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    char* noEnvironment[] = { nullptr };

    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps these pipe ends out of the child. The dup2 copies placed on descriptors 0
    // and 1 do not carry the flag.
    EXPECT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    EXPECT_EQ(
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), clearEnvironment ? noEnvironment : environ), 0);
    // The parent then closes the child's ends of both pipes. Closing input therefore gives the
    // child end of file, and readLine stops once the child's output closes.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
}

PipedProcess::~PipedProcess()
{
    closeInput();
    if (output >= 0)
        ::close(output);
    if (!reaped)
        kill();
}

std::string PipedProcess::readLine()
{
    std::string line;
    char c;
    // Reading one byte per call leaves any bytes after the newline in the pipe for the next call.
    while (::read(output, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void PipedProcess::closeInput()
{
    if (input >= 0)
        ::close(input);
    input = -1;
}

int PipedProcess::waitForExit()
{
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls every 5 ms
    // until it gets the pid back or 20 seconds pass.
    const bool ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        kill();
        return -1;
    }
    reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PipedProcess::kill()
{
    if (reaped)
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    reaped = true;
}

} // namespace vld::test
