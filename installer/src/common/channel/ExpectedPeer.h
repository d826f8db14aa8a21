#pragma once
// The one process that may connect to the installer's ends of a pipe pair:
// the command client it launched. The pipes listen before the launch, so a
// connection that arrives while the launch is under way waits for its
// outcome instead of being judged against a process id not yet known.

#include "common/platform/LocalSocket.h"

#include <condition_variable>
#include <mutex>

namespace vld {

class ExpectedPeer {
public:
    // Until expect() is called, connections wait.
    void launching();
    // The launched process's id; 0 refuses everyone.
    void expect(int processId);
    bool accepts(const PeerCredentials& peer);

private:
    std::mutex mutex;
    std::condition_variable settled;
    bool pending = false;
    int processId = 0;
};

} // namespace vld
