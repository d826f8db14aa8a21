#pragma once
// The content of the self-updater's small window: a status text above a
// track with a bar that crosses it from left to right every 2 seconds, for
// as long as the window lives.

#include "common/ui/Label.h"
#include "common/ui/UIComponent.h"

#include <cstdint>
#include <functional>

namespace vld {

class UpdaterProgress : public UIComponent {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    // Without a clock, the steady clock.
    explicit UpdaterProgress(Clock clock = {});
    ~UpdaterProgress() override;

    void animate() override;

    void setText(const std::wstring& text);
    const ptr<Label>& getLabel() const { return label; }
    const ptr<UIComponent>& getBar() const { return bar; }
    const ptr<UIComponent>& getTrack() const { return track; }

private:
    ptr<UIComponent> track;
    ptr<UIComponent> bar;
    ptr<Label> label;
    Clock clock;
    std::int64_t startTime = 0;
};

} // namespace vld
