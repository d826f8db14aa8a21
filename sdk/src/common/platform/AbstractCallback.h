#pragma once
// Something the main thread calls on behalf of an owner that may have died:
// posted records and timers hold it only weakly.

namespace vld {

class AbstractCallback {
public:
    virtual ~AbstractCallback() = default;
    virtual void fire() = 0;
};

} // namespace vld
