#pragma once
// Second processes for the command channel tests: the command client role
// and the installer's side, run from the tests' helper programs.

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vld::test {

// Generous: only a broken channel ever gets near it.
bool waitUntil(const std::function<bool()>& condition);

// A helper program with pipes on its standard input and output.
class ChannelHelper {
public:
    // With clearEnvironment the program starts with no variables at all, as the elevation prompt leaves it.
    ChannelHelper(const char* name, const std::vector<std::string>& arguments, bool clearEnvironment = false);
    ChannelHelper(const ChannelHelper&) = delete;
    ChannelHelper& operator=(const ChannelHelper&) = delete;
    ~ChannelHelper();

    pid_t processId() const { return pid; }
    std::string readLine();
    void closeInput();
    // Its exit code once it has ended by itself within the deadline; -1 otherwise (it is then killed).
    int waitForExit();
    void kill();

private:
    pid_t pid = 0;
    int input = -1;
    int output = -1;
    bool reaped = false;
};

// The arguments of a command client serving the given parent over the given pipe pair.
std::vector<std::string> commandClientArguments(
    int parentProcessId, const std::wstring& pipeName, const std::string& pipeFolder);
// Our own pipe folder, where the test's pipes live.
std::string ownPipeFolder();

bool logContains(const std::wstring& text);

} // namespace vld::test
