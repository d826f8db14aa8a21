// Renders a window-sized tree of 500 components offscreen and prints the
// median time of a full frame and of a one-component dirty update.

#include "common/ui/OffscreenWindow.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/graphics/Canvas.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vld;

namespace {

constexpr int runs = 60;

ptr<UIComponent> addBox(const ptr<UIComponent>& parent, Rect rect, Color background, bool rounded)
{
    auto component = makePtr<UIComponent>();
    component->setFixedSize(rect.width(), rect.height());
    component->setMarginLeftTop(rect.left, rect.top);
    component->setBackgroundColor(background);
    component->setBorderColor(0xff8e8a87);
    if (rounded)
        component->setCornerRadius(4);
    parent->addChild(component);
    return component;
}

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template <class F> double timeMs(F work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    const auto ui = makePtr<UI>();
    const auto window = OffscreenWindow::create(ui, Size { 1425, 675 });
    const auto& root = ui->getRoot();
    root->setBackgroundColor(0xff1c2026);

    // 20 rows of panels, each panel holding 4 boxes: 100 panels + 400 boxes = 500 components.
    std::vector<ptr<UIComponent>> boxes;
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 5; ++column) {
            const Rect panelRect { 8.0f + static_cast<float>(column) * 282, 6.0f + static_cast<float>(row) * 33, 0, 0 };
            auto panel = addBox(root, Rect { panelRect.left, panelRect.top, panelRect.left + 274, panelRect.top + 30 },
                0xff2f2e2d, true);
            for (int i = 0; i < 4; ++i)
                boxes.push_back(addBox(panel,
                    Rect { 4.0f + static_cast<float>(i) * 67, 4, 4.0f + static_cast<float>(i) * 67 + 63, 26 },
                    0xff434240 + static_cast<Color>(i), i % 2 == 0));
        }
    }
    auto token = makePtr<int>();
    boxes.front()->onDraw.connect(token, [](UIComponent& component, Canvas& canvas) {
        Paint paint = Paint::fill(0);
        paint.gradient
            = LinearGradient { { 0, 0 }, { component.getSize().width, 0 }, { { 0, 0xff71aaff }, { 1, 0xffbf312e } } };
        canvas.drawRect(Rect::fromSize(component.getSize()), paint);
    });
    window->pump();

    std::vector<double> fullFrames;
    std::vector<double> dirtyUpdates;
    for (int run = 0; run < runs; ++run) {
        fullFrames.push_back(timeMs([&] {
            root->repaint();
            window->pump();
        }));
        ptr<UIComponent>& changed = boxes[static_cast<std::size_t>(run * 37) % boxes.size()];
        dirtyUpdates.push_back(timeMs([&] {
            changed->setBackgroundColor(changed->getBackgroundColor() ^ 0x00101010);
            window->pump();
        }));
    }
    std::printf(
        "UI render, 1425 x 675, 500 components: full frame median %.3f ms, one-component update median %.3f ms\n",
        medianMs(fullFrames), medianMs(dirtyUpdates));
    return 0;
}
