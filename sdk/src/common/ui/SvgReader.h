#pragma once
// Reads the small SVG subset that icons and pictures use into a VectorImage:
// the size from the root's viewBox; path, rect, circle, polygon and polyline
// shapes with fill and stroke colours (attributes or a style attribute); the
// matrix transform, fill and stroke of enclosing g elements. It is not an XML
// parser, and numbers and names are read the same way in every locale.

#include "common/ui/VectorImage.h"
#include "common/ui/graphics/Paint.h"
#include "common/ui/graphics/Path.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vld {

struct SvgElement {
    std::string_view tag;
    std::string_view name;
    // Pieces of the input, in the order read; a lookup takes the first of a name.
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
};

VectorImage parseSvg(const std::string& bytes);
// "#rgb", "#rrggbb", "rgb(r, g, b)" or "white"; nothing for anything else.
std::optional<Paint> parseSvgColour(std::string_view value);
Path parseSvgPoints(std::string_view text);
// A number at position (separators before and after are skipped); 0 when none stands there.
float readSvgNumber(std::string_view text, std::size_t& position);
// Transforms and colours the shape by its enclosing groups, innermost first.
void applyGroupAttributes(const std::vector<SvgElement>& stack, VectorShape& shape);

} // namespace vld
