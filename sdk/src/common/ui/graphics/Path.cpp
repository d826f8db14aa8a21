#include "common/ui/graphics/Path.h"

namespace vld {

void Path::moveTo(Point point)
{
    elements.push_back({ Verb::move, { point, {}, {} } });
}

void Path::lineTo(Point point)
{
    elements.push_back({ Verb::line, { point, {}, {} } });
}

void Path::cubicTo(Point control1, Point control2, Point end)
{
    elements.push_back({ Verb::cubic, { control1, control2, end } });
}

void Path::close()
{
    elements.push_back({ Verb::close, {} });
}

} // namespace vld
