#include "common/ui/ProgressSpinner.h"

#include "common/ui/StyleKeys.h"
#include "common/ui/graphics/Canvas.h"

#include <array>
#include <chrono>
#include <cmath>
#include <numbers>

namespace vld {
namespace {

using Matrix4 = std::array<std::array<double, 4>, 4>;

Matrix4 multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 result {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                result[i][j] += a[i][k] * b[k][j];
    return result;
}

// A rotation about one axis (0 x, 1 y, 2 z) by the share of a full turn that t has made of its period.
Matrix4 rotation(int axis, std::int64_t t, std::int64_t period)
{
    const double angle = static_cast<double>(t % period) * 2 * std::numbers::pi / static_cast<double>(period);
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    Matrix4 m { { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } } };
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    m[a][a] = c;
    m[a][b] = -s;
    m[b][a] = s;
    m[b][b] = c;
    return m;
}

std::int64_t steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ProgressSpinner::ProgressSpinner()
    : clock(steadyMicroseconds)
{
    setHitTestable(false);
    setFixedSize(50, 50);
}

ProgressSpinner::~ProgressSpinner() = default;

void ProgressSpinner::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    requestAnimationFrame();
}

void ProgressSpinner::animate()
{
    repaint();
    requestAnimationFrame();
}

void ProgressSpinner::draw(Canvas& canvas)
{
    // One turn about x in 4 s, about y in 5.554 s, about z in 4.666 s.
    const std::int64_t t = clock();
    const Matrix4 m
        = multiply(multiply(rotation(1, t, 5'554'000), rotation(2, t, 4'666'000)), rotation(0, t, 4'000'000));
    const Paint paint = Paint::fill(readStyle<styles::TextColor>());
    const Size size = getSize();
    const double extent = 1.1 * std::min(size.width, size.height);
    const double cx = size.width / 2.0;
    const double cy = size.height / 2.0;
    for (int i = 0; i < 11; ++i) {
        const double angle = i * 2 * std::numbers::pi / 11;
        const double v[4] = { std::cos(angle), std::sin(angle), 0, 1 };
        double p[4] = {};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                p[row] += m[row][k] * v[k];
        // Nearer dots (smaller z) come out larger and farther from the centre.
        const double s = extent / (p[2] + 3);
        canvas.drawCircle(
            { static_cast<float>(p[0] * s + cx), static_cast<float>(p[1] * s + cy) }, static_cast<float>(s / 4), paint);
    }
}

} // namespace vld
