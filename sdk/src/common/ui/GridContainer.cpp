/*
 * Lays out children in a grid of `columns` columns; each visible child's cell comes from its
 * order, row by row when fillOrder is 1 and column by column otherwise. layout sizes each column
 * and row to the largest natural extent in it, can make them uniform, then gives the space left
 * inside the padding to one stretch column, shares it in proportion to size, or evens the tracks
 * out. propertiesChanged asks for a new layout only when one of the grid's own properties changed.
 */
#include "common/ui/GridContainer.h"

#include "common/ui/ContainerLayout.h"

#include <algorithm>
#include <cmath>

namespace vld {

using containerLayout::isDefiniteX;
using containerLayout::isDefiniteY;
using containerLayout::naturalExtent;

GridContainer::GridContainer(std::int32_t fillOrder)
    : fillOrder(fillOrder)
{
}

GridContainer::~GridContainer() = default;

void GridContainer::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    const PropertyKey keys[] = { &fillOrder, &columnSpacing, &rowSpacing, &stretchColumn, &columns, &proportional,
        &uniformColumns, &uniformRows };
    // The base class has already handled the change; only the grid's own properties call for a new
    // layout.
    if (std::none_of(std::begin(keys), std::end(keys), [&](PropertyKey key) { return changes.contains(key); }))
        return;
    // layout also clamps with std::max, so a count of zero never reaches a division.
    if (columns <= 0)
        columns = 1;
    invalidate(propertyKeys::layout);
}

void GridContainer::layout()
{
    const bool byRows = fillOrder == 1;
    const int columnCount = std::max(columns, 1);
    const int childCount = static_cast<int>(getChildren().size());
    // Collapsed children count here, though they take no cell.
    const int rows = (columnCount + childCount - 1) / columnCount;

    struct Cell {
        UIComponent* child;
        int row;
        int column;
    };
    std::vector<Cell> cells;
    std::vector<float> columnWidths(static_cast<std::size_t>(columnCount), 0.0f);
    std::vector<float> rowHeights(static_cast<std::size_t>(std::max(rows, 0)), 0.0f);
    int n = 0;
    for (const ptr<UIComponent>& child : getChildren()) {
        if (!child->isNotCollapsed())
            continue;
        // Column-by-column filling walks down a column of `rows` cells before moving right.
        // Example with 3 rows and 2 columns: child 4 goes to row 1, column 1 by columns, and to
        // row 2, column 0 by rows.
        const int row = byRows ? n / columnCount : n % rows;
        const int column = byRows ? n % columnCount : n / rows;
        ++n;
        const Size extent = naturalExtent(*child);
        columnWidths[static_cast<std::size_t>(column)]
            = std::max(columnWidths[static_cast<std::size_t>(column)], extent.width);
        rowHeights[static_cast<std::size_t>(row)] = std::max(rowHeights[static_cast<std::size_t>(row)], extent.height);
        cells.push_back({ child.get(), row, column });
    }
    // columnWidths always has at least one entry, so only rowHeights needs the empty check before
    // max_element.
    if (uniformColumns)
        std::fill(
            columnWidths.begin(), columnWidths.end(), *std::max_element(columnWidths.begin(), columnWidths.end()));
    if (uniformRows && !rowHeights.empty())
        std::fill(rowHeights.begin(), rowHeights.end(), *std::max_element(rowHeights.begin(), rowHeights.end()));
    float sumW = 0;
    for (const float width : columnWidths)
        sumW += width;
    float sumH = 0;
    for (const float height : rowHeights)
        sumH += height;

    const Insets& pad = getPadding();
    const Size size = getSize();
    const float contentWidth = static_cast<float>(columnCount - 1) * columnSpacing + sumW;
    const float contentHeight = static_cast<float>(std::max(rows - 1, 0)) * rowSpacing + sumH;
    // Extra space exists only on an axis whose size is definite, and is never negative; otherwise
    // the tracks keep their natural sizes.
    const float extraWidth = isDefiniteX(*this) ? std::max(0.0f, size.width - pad.left - contentWidth - pad.right) : 0;
    const float extraHeight
        = isDefiniteY(*this) ? std::max(0.0f, size.height - pad.top - contentHeight - pad.bottom) : 0;

    // A stretchColumn inside range takes all the extra width. Otherwise proportional sharing gives
    // each column extra in ratio to its width, floored to whole units; without it, or when all
    // widths are zero, every column is brought to (sumW + extra) / count. Example: widths 40 and
    // 60 with 100 extra become 80 and 120 proportionally, or 100 and 100 evenly.
    auto columnExtra = [&](int column) {
        const float width = columnWidths[static_cast<std::size_t>(column)];
        if (stretchColumn >= 0 && stretchColumn < columnCount)
            return column == stretchColumn ? extraWidth : 0.0f;
        if (proportional && sumW > 0)
            return std::floor(width * extraWidth / sumW);
        return std::floor((sumW + extraWidth) / static_cast<float>(columnCount) - width);
    };
    // Rows share extra height the same two ways; there is no stretch row.
    auto rowExtra = [&](int row) {
        const float height = rowHeights[static_cast<std::size_t>(row)];
        if (proportional && sumH > 0)
            return std::floor(extraHeight * height / sumH);
        return std::floor((sumH + extraHeight) / static_cast<float>(rows) - height);
    };

    float x = pad.left;
    float y = pad.top;
    // Cells come in fill order, so the cursor goes back to the padding at the start of each row
    // (by rows) or column (by columns), and moves past a finished track using that cell's right or
    // bottom edge plus the spacing.
    for (const Cell& cell : cells) {
        if (byRows && cell.column == 0)
            x = pad.left;
        if (!byRows && cell.row == 0)
            y = pad.top;
        const Rect area { x, y, x + columnWidths[static_cast<std::size_t>(cell.column)] + columnExtra(cell.column),
            y + rowHeights[static_cast<std::size_t>(cell.row)] + rowExtra(cell.row) };
        placeChild(*cell.child, area);
        if (byRows) {
            x = area.right + columnSpacing;
            if (cell.column == columnCount - 1)
                y = area.bottom + rowSpacing;
        } else {
            y = area.bottom + rowSpacing;
            if (cell.row == rows - 1)
                x = area.right + columnSpacing;
        }
    }
    // The minimum size is the content with spacing and padding but none of the shared extra space.
    setMinSize(contentWidth + pad.left + pad.right, contentHeight + pad.top + pad.bottom);
}

} // namespace vld
