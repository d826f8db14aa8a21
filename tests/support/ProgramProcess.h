#pragma once
// Runs the built program as a child process inside a root folder of its own,
// with its standard error kept in a file, for tests of the whole executable.

#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vld::test {

// A machine of its own for one run: root, home and data folders inside the
// folder; the runtime folder (and with it the first-instance lock) stays the test's.
inline std::map<std::string, std::string> programEnvironment(const boost::filesystem::path& root)
{
    boost::filesystem::create_directories(root / "home");
    boost::filesystem::create_directories(root / "tmp");
    return { { "VOSTRELIND_ROOT", root.string() }, { "HOME", (root / "home").string() },
        { "XDG_DATA_HOME", (root / "home" / ".local" / "share").string() },
        { "XDG_CONFIG_HOME", (root / "home" / ".config").string() }, { "TMPDIR", (root / "tmp").string() } };
}

class ProgramProcess {
public:
    // Variables set to an empty text are removed from the child's environment.
    ProgramProcess(const std::string& executable, const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& environment)
        : errorFile(makeScratchFolder("program-stderr") / "stderr.txt")
    {
        std::map<std::string, std::string> merged;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::size_t equals = text.find('=');
            if (equals != std::string::npos)
                merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : environment)
            merged[name] = value;
        std::vector<std::string> environmentTexts;
        for (const auto& [name, value] : merged)
            if (!value.empty())
                environmentTexts.push_back(name + "=" + value);
        std::vector<std::string> argumentTexts { executable };
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());

        std::vector<char*> argv;
        for (std::string& text : argumentTexts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : environmentTexts)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&processId, executable.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            processId = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ProgramProcess()
    {
        if (processId > 0 && !exited) {
            ::kill(processId, SIGKILL);
            wait();
        }
    }

    // The exit status (255 for -1), or -1 when it did not exit normally.
    int wait()
    {
        if (processId <= 0)
            return -1;
        if (!exited) {
            while (::waitpid(processId, &status, 0) < 0 && errno == EINTR) { }
            exited = true;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Reaps the process when it has ended; wait() then gives its status.
    bool isRunning()
    {
        if (processId <= 0 || exited)
            return false;
        if (::waitpid(processId, &status, WNOHANG) == 0)
            return true;
        exited = true;
        return false;
    }

    std::string errorOutput() const
    {
        std::ifstream in(errorFile.string());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    pid_t getProcessId() const { return processId; }

private:
    boost::filesystem::path errorFile;
    pid_t processId = -1;
    bool exited = false;
    int status = 0;
};

// The log file of a run in that root, as UTF-8 text.
inline std::string programLog(const boost::filesystem::path& root)
{
    std::ifstream in((root / "var" / "lib" / "Vostrelind" / "vostreLind.log").string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace vld::test
