#pragma once
// Test programs from tests/helpers run as second processes, with pipes to
// their standard input and output.

#include <string>
#include <sys/types.h>
#include <vector>

namespace vld::test {

std::string helperPath(const char* name);

class HelperProcess {
public:
    HelperProcess(const char* name, const std::vector<std::string>& arguments);
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    ~HelperProcess();

    // One byte of its standard output; 0 when it closed it.
    char readByte();
    // Closes its standard input and waits for it; its exit code, or -1 when a signal ended it.
    int finish();
    // Ends it at once, as a crash would, and waits for it.
    void kill();

private:
    int wait();

    pid_t pid = 0;
    int input = -1;
    int output = -1;
};

// Runs the helper to its end with no input; its exit code.
int runHelper(const char* name, const std::vector<std::string>& arguments);

} // namespace vld::test
