/*
 * Starts programs with posix_spawn, passing the test process's own environment, and reaps them
 * with waitpid. startHelper only prefixes the helper folder fixed at build time.
 */
#include "support/ChildProcess.h"

#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace vld::test {

int startHelper(const std::string& name, const std::vector<std::string>& arguments)
{
    return startProgram(std::string(VLD_TEST_HELPERS_DIR) + "/" + name, arguments);
}

int startProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // argv holds the program path as its first entry, then the arguments, then the null terminator
    // that posix_spawn requires.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + path);
    return pid;
}

int waitForExit(int processId)
{
    int status = 0;
    // A waitpid failure also gives -1, the same value as a death by signal.
    if (waitpid(processId, &status, 0) != processId || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace vld::test
