/*
 * Gates pipe connections on one launch: launching() makes accepts() block on the condition
 * variable until expect() records the id and wakes all waiters.
 */
#include "common/channel/ExpectedPeer.h"

namespace vld {

void ExpectedPeer::launching()
{
    std::lock_guard lock(mutex);
    pending = true;
    // Clearing the id means a peer can never match a previous launch's process.
    processId = 0;
}

void ExpectedPeer::expect(int id)
{
    {
        std::lock_guard lock(mutex);
        pending = false;
        processId = id;
    }
    settled.notify_all();
}

bool ExpectedPeer::accepts(const PeerCredentials& peer)
{
    std::unique_lock lock(mutex);
    settled.wait(lock, [this] { return !pending; });
    return processId != 0 && peer.processId == processId;
}

} // namespace vld
