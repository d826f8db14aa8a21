// Writes log lines from a second process, for the shared-log tests.
//   log_writer lines <count> <tag>   writes <count> information lines "line <i> from <tag>"
//   log_writer close-then-warn       deletes the log, then writes a warning

#include "common/system/FilesystemEncoding.h"
#include "common/system/Log.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    vld::imbueUtf8Paths();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lines" && argc == 4) {
        const int count = std::atoi(argv[2]);
        for (int i = 0; i < count; ++i)
            vld::logInfoLine("line ", i, " from ", std::string(argv[3]));
        return 0;
    }
    if (mode == "close-then-warn") {
        vld::closeAndDeleteLog();
        vld::logWarning(L"after close");
        return 0;
    }
    return 2;
}
