/*
 * Starts a helper program from the test helpers folder as a child process, with one pipe feeding
 * its standard input and another carrying its standard output back. The constructor spawns the
 * child, readByte reads its output, and finish or kill end it. Both reap the child through wait,
 * which zeroes pid so that the destructor kills only a child still running. runHelper does start
 * and finish in one call, for helpers that need no input.
 */
#include "HelperProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vld::test {

std::string helperPath(const char* name)
{
    return std::string(VLD_TEST_HELPERS_DIR) + "/" + name;
}

HelperProcess::HelperProcess(const char* name, const std::vector<std::string>& arguments)
{
    int toChild[2];
    int fromChild[2];
    // Both pipes are close-on-exec, so the child keeps only the two ends that dup2 places on its
    // stdin and stdout; the child never holds the parent's write end, so closing that end gives
    // the child end of input.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);

    std::vector<std::string> words { helperPath(name) };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
    if (result != 0)
        throw std::runtime_error("cannot start helper");
}

HelperProcess::~HelperProcess()
{
    if (pid != 0)
        kill();
    ::close(input);
    ::close(output);
}

char HelperProcess::readByte()
{
    char byte = 0;
    return ::read(output, &byte, 1) == 1 ? byte : 0;
}

int HelperProcess::finish()
{
    ::close(input);
    input = -1;
    return wait();
}

void HelperProcess::kill()
{
    ::kill(pid, SIGKILL);
    wait();
}

int HelperProcess::wait()
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    pid = 0;
    // A child ended by a signal, as after kill's SIGKILL, is not WIFEXITED and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runHelper(const char* name, const std::vector<std::string>& arguments)
{
    HelperProcess helper(name, arguments);
    return helper.finish();
}

} // namespace vld::test
