// A second process for the named-mutex tests.
//   process_mutex_helper <name> <user|machine> probe
//       acquires once and exits with 1 when acquire returned true, plus 2 when it holds a handle.
//   process_mutex_helper <name> <user|machine> hold|release
//       acquires (and with "release" releases at once, keeping the handle), writes the result
//       ("1" or "0") to standard output, then keeps the handle until standard input closes.

#include "common/platform/ProcessMutex.h"
#include "common/system/Utf8.h"

#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 64;
    const std::wstring name = vld::fromUtf8(argv[1]);
    const auto scope
        = std::string(argv[2]) == "machine" ? vld::ProcessMutex::Scope::Machine : vld::ProcessMutex::Scope::CurrentUser;
    const std::string mode = argv[3];

    vld::ProcessMutex mutex;
    const bool acquired = mutex.acquire(name, scope);
    if (mode == "probe")
        return (acquired ? 1 : 0) + (mutex.isHeld() ? 2 : 0);

    if (mode == "release")
        mutex.release();
    const char result = acquired ? '1' : '0';
    if (::write(STDOUT_FILENO, &result, 1) != 1)
        return 65;
    char buffer[16];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    return 0;
}
