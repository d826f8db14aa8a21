/*
 * Stacks a label above a 20-high track holding a 150-wide bar, takes its time from the given clock
 * or the steady clock, and asks for a first frame at construction. Each animate call then places
 * the bar from the time elapsed since then and asks for the next frame, so the bar keeps moving
 * for as long as frames arrive.
 */
#include "common/app/UpdaterProgress.h"

#include <chrono>

namespace vld {
namespace {

constexpr std::int64_t sweepMs = 2000;

std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

UpdaterProgress::UpdaterProgress(Clock clockToUse)
    : track(makePtr<UIComponent>())
    , bar(makePtr<UIComponent>())
    , label(makePtr<Label>())
    , clock(clockToUse ? std::move(clockToUse) : Clock(steadyMilliseconds))
{
    label->setVerticalAlignment(Alignment::fill);
    label->setText(L"Unpacking data...");
    addChild(label);

    track->setHorizontalAlignment(Alignment::fill);
    track->setVerticalAlignment(Alignment::end);
    track->setMarginBottom(0);
    track->setFixedHeight(20);
    track->setContentSizeMode(ContentSizeMode::clipContent);
    track->setBackgroundColor(0xFFE0E0E0);
    track->setCornerRadius(2);
    addChild(track);

    bar->setVerticalAlignment(Alignment::fill);
    bar->setFixedWidth(150);
    bar->setCornerRadius(2);
    bar->setBackgroundColor(0xFF4CBF4A);
    track->addChild(bar);

    startTime = clock();
    requestAnimationFrame();
}

UpdaterProgress::~UpdaterProgress() = default;

void UpdaterProgress::setText(const std::wstring& text)
{
    label->setText(text);
}

void UpdaterProgress::animate()
{
    // The bar enters at the track's left edge and has left at its right edge after one sweep.
    const std::int64_t elapsed = (clock() - startTime) % sweepMs;
    const float barWidth = bar->getSize().width;
    const float travel = track->getSize().width + barWidth;
    // With a 400-wide track, travel is 550: at 0 ms the margin is -150, with the bar just left of
    // the track; at 1000 ms it is 125; near 2000 ms it nears 400, past the right edge.
    bar->setMarginLeft(static_cast<float>(elapsed) * (1.0f / sweepMs) * travel - barWidth);
    requestAnimationFrame();
}

} // namespace vld
