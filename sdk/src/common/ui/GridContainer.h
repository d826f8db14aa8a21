#pragma once
// Puts its children into columns and rows, filled row by row or column by
// column; extra space goes to one stretch column or is shared out.

#include "common/ui/UIComponent.h"

namespace vld {

class GridContainer : public UIComponent {
public:
    // 1 fills row by row; any other value column by column.
    explicit GridContainer(std::int32_t fillOrder);
    ~GridContainer() override;

    void layout() override;
    void propertiesChanged(const ChangeSet& changes) override;

    void setFillOrder(std::int32_t value) { setProperty(fillOrder, value); }
    void setColumnSpacing(float value) { setProperty(columnSpacing, value); }
    void setRowSpacing(float value) { setProperty(rowSpacing, value); }
    // Outside 0 to columns - 1: no stretch column.
    void setStretchColumn(std::int32_t value) { setProperty(stretchColumn, value); }
    // 0 or less becomes 1 in the next update pass.
    void setColumnCount(std::int32_t value) { setProperty(columns, value); }
    void setProportional(bool value) { setProperty(proportional, value); }
    void setUniformColumns(bool value) { setProperty(uniformColumns, value); }
    void setUniformRows(bool value) { setProperty(uniformRows, value); }
    std::int32_t getColumnCount() const { return columns; }

private:
    std::int32_t fillOrder;
    float columnSpacing = 0;
    float rowSpacing = 0;
    std::int32_t stretchColumn = -1;
    std::int32_t columns = 2;
    bool proportional = true;
    bool uniformColumns = false;
    bool uniformRows = false;
};

} // namespace vld
