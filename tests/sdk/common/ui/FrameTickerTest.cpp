/*
 * Tests FrameTicker, which takes an injected millisecond clock and drives frames for the windows
 * registered with it. Slider animates from ticker.now(), so the fixture's nowMs fully controls how
 * far it has moved. The fixture records the runningChanged signal so a test can see the ticker's
 * running state follow whether any window remains. ElapsedRecorder is a bare window that records
 * the seconds each frame receives.
 */
#include "UiTestTree.h"

#include "common/ui/FrameTicker.h"
#include "common/ui/OffscreenWindow.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::UiTestTree;

// A component that moves right by 100 units per second of the injected clock while it animates.
class Slider : public UIComponent {
public:
    // The slider keeps a reference to the ticker, so the ticker must outlive it.
    Slider(FrameTicker& ticker)
        : ticker(ticker)
    {
    }

    void start()
    {
        startMs = ticker.now();
        requestAnimationFrame();
    }

    void animate() override
    {
        // Movement stops at 0.5 s, which is 50 units. Each frame before that asks for another
        // frame, and the frame that reaches 0.5 s asks for none, which is why isFrameRequested is
        // false at the end.
        const float seconds = static_cast<float>(ticker.now() - startMs) * 0.001f;
        setMarginLeft(std::min(seconds, 0.5f) * 100);
        if (seconds < 0.5f)
            requestAnimationFrame();
    }

private:
    FrameTicker& ticker;
    std::uint64_t startMs = 0;
};

struct TickerFixture {
    TickerFixture()
    {
        ticker.runningChanged.connect(token, [this](bool running) { timerRunning = running; });
    }

    std::uint64_t nowMs = 1000;
    // nowMs is declared before the ticker, so it is already set when the ticker is built; the
    // ticker's clock reads it on every call.
    FrameTicker ticker { [this] { return nowMs; } };
    ptr<int> token = makePtr<int>();
    bool timerRunning = false;
};

TEST(FrameTickerTest, framesFollowTheInjectedClockUntilTheAnimationEnds)
{
    TickerFixture f;
    UiTestTree tree;
    auto window = OffscreenWindow::create(tree.ui, Size { 100, 40 });
    f.ticker.addWindow(window);
    auto slider = makePtr<Slider>(f.ticker);
    slider->setFixedSize(10, 10);
    slider->setBackgroundColor(0xffff0000);
    tree.root->addChild(slider);
    window->pump();

    slider->start();
    for (int i = 0; i < 20; ++i) {
        f.nowMs += FrameTicker::intervalMs;
        f.ticker.tick();
    }
    // 30 units is 0.3 s of injected clock across the 20 ticks.
    EXPECT_FLOAT_EQ(slider->getPosition().x, 30);
    // The red background is drawn at the new position, x 30 to 40, so pixel 35 is red.
    EXPECT_EQ(window->getBackBuffer().pixel(35, 5), 0xffff0000u);

    f.nowMs += 1000;
    f.ticker.tick();
    EXPECT_FLOAT_EQ(slider->getPosition().x, 50);
    EXPECT_FALSE(slider->isFrameRequested());
}

TEST(FrameTickerTest, tickerRunsWhileAWindowLives)
{
    TickerFixture f;
    UiTestTree tree;
    auto window = OffscreenWindow::create(tree.ui, Size { 10, 10 });
    EXPECT_FALSE(f.ticker.hasWindows());
    f.ticker.addWindow(window);
    EXPECT_TRUE(f.timerRunning);
    // Dropping the only handle ends the window, and the ticker then has no windows and stops
    // running.
    window.reset();
    EXPECT_FALSE(f.ticker.hasWindows());
    EXPECT_FALSE(f.timerRunning);
}

class ElapsedRecorder : public UIWindow {
public:
    ptr<UI> getUI() const override { return nullptr; }
    void setCursorVisible(bool) override { }
    void setCursorPosition(Point) override { }
    bool keepsPointerLocked() const override { return false; }
    void setPointerLocked(bool) override { }
    void frame(float elapsedSeconds) override { elapsed.push_back(elapsedSeconds); }

    std::vector<float> elapsed;
};

TEST(FrameTickerTest, eachFrameGetsTheSecondsSinceThePreviousTick)
{
    TickerFixture f;
    auto window = makePtr<ElapsedRecorder>();
    f.ticker.addWindow(window);
    // The first frame's 0.015 is measured from the clock's reading of 1000, taken before any tick;
    // the second frame's 0.040 is measured from the first tick.
    f.nowMs += 15;
    f.ticker.tick();
    f.nowMs += 40;
    f.ticker.tick();
    ASSERT_EQ(window->elapsed.size(), 2u);
    EXPECT_FLOAT_EQ(window->elapsed[0], 0.015f);
    EXPECT_FLOAT_EQ(window->elapsed[1], 0.040f);
}

} // namespace
} // namespace vld
