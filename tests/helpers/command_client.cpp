// The command client role of the executable, as the tests start it:
//   command_client --commandClient <parent pid> <pipe name> [--logInfo] [--root <folder>] [--pipeFolder <folder>]

#include "common/channel/CommandClientArguments.h"
#include "common/system/Utf8.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(vld::fromUtf8(argv[i]));
    return vld::runCommandClientRole(arguments);
}
