// Renders a window-sized tree of 500 components offscreen and prints the
// median time of a full frame and of a one-component dirty update. The
// reference draws the same boxes straight with Cairo, without any toolkit:
//   ui-render speedup vs plain cairo: <Cairo's full frame / ours>

#include "common/ui/OffscreenWindow.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/graphics/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace vld;

namespace {

// Builds a 1425×675 offscreen scene of 100 panels with four boxes each under the UI root, and
// attaches a gradient draw handler to the first box. It times 60 full repaints and 60 single-box
// color changes, each pumped through the window. It then times the same scene drawn directly with
// Cairo into an image surface, using the same positions, colors, rounding and gradient. Finally it
// prints the medians and the ratio of the Cairo frame to the toolkit frame.
constexpr int runs = 60;

// The rect is in the parent's coordinates: left/top become the margin and width/height the fixed
// size. The border color equals the stroke color drawBox uses, so both renderings match.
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

// Takes the samples by value, so sorting leaves the caller's vector untouched. With 60 samples it
// returns index 30, the upper of the two middle values, not their average.
double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Wall time of one call of work in milliseconds, measured on the monotonic steady clock.
template <class F> double timeMs(F work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Four quarter arcs run clockwise from the top-right corner, and cairo_arc joins each to the
// previous one with a straight edge. cairo_new_sub_path keeps a line from being drawn from any
// earlier current point.
void addRoundedBox(cairo_t* cairo, double left, double top, double width, double height, double radius)
{
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, left + width - radius, top + radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, left + width - radius, top + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, left + radius, top + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, left + radius, top + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

// Color is read as 0xAARRGGBB: each byte is shifted out and scaled to 0..1, with alpha taken from
// the top byte.
void setColor(cairo_t* cairo, Color color)
{
    cairo_set_source_rgba(cairo, ((color >> 16) & 0xff) / 255.0, ((color >> 8) & 0xff) / 255.0, (color & 0xff) / 255.0,
        (color >> 24) / 255.0);
}

// One box as the toolkit draws it: a fill, then a one-pixel border on the half pixel.
void drawBox(cairo_t* cairo, double left, double top, double width, double height, Color background, bool rounded)
{
    // The fill uses the full box, and the stroke is inset by 0.5 so the 1-pixel line covers
    // exactly the outermost pixel ring. For example, a box at left 8 with width 274 is stroked
    // from 8.5 to 281.5.
    const auto outline = [&](double inset) {
        if (rounded)
            addRoundedBox(cairo, left + inset, top + inset, width - 2 * inset, height - 2 * inset, 4);
        else
            cairo_rectangle(cairo, left + inset, top + inset, width - 2 * inset, height - 2 * inset);
    };
    outline(0);
    setColor(cairo, background);
    cairo_fill(cairo);
    outline(0.5);
    setColor(cairo, 0xff8e8a87);
    cairo_set_line_width(cairo, 1);
    cairo_stroke(cairo);
}

// The same frame with nothing but Cairo.
void drawPlainFrame(cairo_surface_t* surface)
{
    // A fresh context is made each frame and the whole surface is painted with the root's
    // background color.
    cairo_t* cairo = cairo_create(surface);
    setColor(cairo, 0xff1c2026);
    cairo_paint(cairo);
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 5; ++column) {
            const double panelLeft = 8.0 + column * 282;
            const double panelTop = 6.0 + row * 33;
            drawBox(cairo, panelLeft, panelTop, 274, 30, 0xff2f2e2d, true);
            // Each inner box adds i (0..3) to the low byte of the color, and even i are rounded,
            // matching main.
            for (int i = 0; i < 4; ++i)
                drawBox(cairo, panelLeft + 4 + i * 67, panelTop + 4, 63, 22, 0xff434240 + static_cast<Color>(i), i % 2 == 0);
        }
    }
    // Mirrors the first box's onDraw gradient: that box sits at 8+4=12, 6+4=10 with width 63, so
    // the gradient runs from x 12 to 75. It is filled over the box already drawn.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(12, 0, 75, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0x71 / 255.0, 0xaa / 255.0, 1);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0xbf / 255.0, 0x31 / 255.0, 0x2e / 255.0);
    cairo_rectangle(cairo, 12, 10, 63, 22);
    cairo_set_source(cairo, gradient);
    cairo_fill(cairo);
    cairo_pattern_destroy(gradient);
    cairo_destroy(cairo);
    // Flushing keeps pending surface work inside the timed region.
    cairo_surface_flush(surface);
}

} // namespace

int main()
{
    const auto ui = makePtr<UI>();
    // The size fits the grid: the last column ends at 8+4·282+274=1410, and the last row at
    // 6+19·33+30=663.
    const auto window = OffscreenWindow::create(ui, Size { 1425, 675 });
    const auto& root = ui->getRoot();
    root->setBackgroundColor(0xff1c2026);

    // 20 rows of panels, each panel holding 4 boxes: 100 panels + 400 boxes = 500 components.
    std::vector<ptr<UIComponent>> boxes;
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 5; ++column) {
            // Only left and top serve as the panel origin; the zero width and height are not used.
            const Rect panelRect { 8.0f + static_cast<float>(column) * 282, 6.0f + static_cast<float>(row) * 33, 0, 0 };
            auto panel = addBox(root, Rect { panelRect.left, panelRect.top, panelRect.left + 274, panelRect.top + 30 },
                0xff2f2e2d, true);
            // Child rects are relative to the panel: x is 4+67i, each box is 63 wide and 22 tall.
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
    // The first pump runs before timing, so initial layout and painting are not counted.
    window->pump();

    std::vector<double> fullFrames;
    std::vector<double> dirtyUpdates;
    for (int run = 0; run < runs; ++run) {
        fullFrames.push_back(timeMs([&] {
            root->repaint();
            window->pump();
        }));
        // Stepping by 37 modulo 400 (coprime) picks 60 distinct boxes spread across the tree, e.g.
        // run 11 gives 407 % 400 = 7.
        ptr<UIComponent>& changed = boxes[static_cast<std::size_t>(run * 37) % boxes.size()];
        dirtyUpdates.push_back(timeMs([&] {
            // XOR flips one bit in each RGB channel and keeps alpha, so the color always really
            // changes.
            changed->setBackgroundColor(changed->getBackgroundColor() ^ 0x00101010);
            window->pump();
        }));
    }
    // One surface is created and reused for all runs, so its allocation is not timed.
    cairo_surface_t* plainSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1425, 675);
    std::vector<double> plainFrames;
    for (int run = 0; run < runs; ++run)
        plainFrames.push_back(timeMs([&] { drawPlainFrame(plainSurface); }));
    cairo_surface_destroy(plainSurface);

    const double fullFrame = medianMs(fullFrames);
    const double plainFrame = medianMs(plainFrames);
    std::printf("ui-render full frame ms: %.3f\n", fullFrame);
    std::printf("ui-render one-component update ms: %.3f\n", medianMs(dirtyUpdates));
    std::printf("ui-render plain cairo full frame ms: %.3f\n", plainFrame);
    // Values above 1 mean the toolkit frame was faster than plain Cairo.
    std::printf("ui-render speedup vs plain cairo: %.2f\n", plainFrame / fullFrame);
    return 0;
}
