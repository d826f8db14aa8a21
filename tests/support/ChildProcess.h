#pragma once
// Runs a helper program of the tests and waits for it.

#include <string>
#include <vector>

namespace vld::test {

// Starts the helper (a program in the tests' helper folder) with the given
// arguments and the test's environment; returns immediately with its id.
int startHelper(const std::string& name, const std::vector<std::string>& arguments);
// The same for a program anywhere (a helper copied elsewhere).
int startProgram(const std::string& path, const std::vector<std::string>& arguments);
// Waits for the process and returns its exit code (-1 when it did not exit normally).
int waitForExit(int processId);

} // namespace vld::test
