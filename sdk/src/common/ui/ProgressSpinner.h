#pragma once
// The busy indicator.

#include "common/ui/UIComponent.h"

#include <cstdint>
#include <functional>

namespace vld {

// The busy indicator: a fixed 50 × 50 ring of eleven dots turning in three
// dimensions for as long as its UI runs frames.
class ProgressSpinner : public UIComponent {
public:
    // Microseconds of a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    ProgressSpinner();
    ~ProgressSpinner() override;

    void draw(Canvas& canvas) override;
    void animate() override;
    void propertiesChanged(const ChangeSet& changes) override;

    void setClock(Clock value) { clock = std::move(value); }

private:
    Clock clock;
};

} // namespace vld
