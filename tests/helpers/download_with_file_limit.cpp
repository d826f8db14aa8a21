// Runs one download with the file size limit lowered, so that writing the
// body fails as on a full disk. Arguments: address, target path, limit in
// bytes. Exit code: the task's final state.

#include "common/system/CurlGlobalState.h"
#include "common/system/DownloadTask.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/Utf8.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 100;
    vld::imbueUtf8Paths();
    // Writes past the limit then fail with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::strtoull(argv[3], nullptr, 10);
    const rlimit fileSize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        return 101;
    vld::initCurlGlobalState();
    int state = 0;
    {
        vld::DownloadTask task(vld::URL(vld::fromUtf8(argv[1])), vld::fromUtf8(argv[2]), {}, false, std::nullopt);
        task.run();
        state = static_cast<int>(task.getState());
        std::cerr << vld::toUtf8(task.getError().toString()) << "\n";
    }
    vld::releaseCurlGlobalState();
    return state;
}
