#pragma once
// Second processes for the command channel tests: the command client role
// and the installer's side, run from the tests' helper programs.

#include "support/PipedProcess.h"

#include <string>
#include <vector>

namespace vld::test {

// A helper program of the tests with pipes on its standard input and output.
class ChannelHelper : public PipedProcess {
public:
    ChannelHelper(const char* name, const std::vector<std::string>& arguments, bool clearEnvironment = false)
        : PipedProcess(std::string(VLD_TEST_HELPERS_DIR) + "/" + name, arguments, clearEnvironment)
    {
    }
};

// The arguments of a command client serving the given parent over the given pipe pair.
std::vector<std::string> commandClientArguments(
    int parentProcessId, const std::wstring& pipeName, const std::string& pipeFolder);
// Our own pipe folder, where the test's pipes live.
std::string ownPipeFolder();

bool logContains(const std::wstring& text);

} // namespace vld::test
