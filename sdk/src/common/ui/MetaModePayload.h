#pragma once
// What a running drag carries with the mouse events. The drag and drop layer
// derives the real payloads; outside a drag, events carry the empty one.

#include "common/system/Ptr.h"

namespace vld {

class StyleCollection;

class MetaModePayload {
public:
    virtual ~MetaModePayload() = default;

    // Whether dispatch paths are filtered through accepts.
    virtual bool hasFilter() const { return false; }
    // Whether a component with these styles takes part in the event's dispatch.
    virtual bool accepts(const StyleCollection&) const { return true; }

    static const ptr<MetaModePayload>& empty()
    {
        static const ptr<MetaModePayload> instance = makePtr<MetaModePayload>();
        return instance;
    }
};

} // namespace vld
