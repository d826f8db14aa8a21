#pragma once
// A second process of a test with pipes on its standard input and output:
// the test reads the lines it prints, and ends it by closing its input.

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vld::test {

// Generous: only a broken process ever gets near it.
bool waitUntil(const std::function<bool()>& condition);

class PipedProcess {
public:
    // With clearEnvironment the program starts with no variables at all, as the elevation prompt leaves it.
    PipedProcess(const std::string& program, const std::vector<std::string>& arguments, bool clearEnvironment = false);
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;
    ~PipedProcess();

    pid_t processId() const { return pid; }
    // Empty once the process closed its output.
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

} // namespace vld::test
