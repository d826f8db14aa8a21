#pragma once
// One titled group of the product list: a title above a grid of product rows
// that is filled column by column and is exactly as wide as the whole cells
// that fit into the group. The group takes no room while its grid is empty.

#include "common/ui/UIComponent.h"

#include <string>

namespace vld {

class GridContainer;
class Label;

class PlugContainerWrapper : public UIComponent {
public:
    PlugContainerWrapper(const std::wstring& title, float titleLeftMargin);
    ~PlugContainerWrapper() override;

    void propertiesChanged(const ChangeSet& changes) override;

    // The width of one column of rows.
    void setCellWidth(float value) { setProperty(cellWidth, value); }
    float getCellWidth() const { return cellWidth; }

    const ptr<GridContainer>& getGrid() const { return grid; }
    const ptr<Label>& getTitle() const { return title; }

private:
    void fitColumns();
    void followRowCount();

    float cellWidth = 217;
    ptr<Label> title;
    ptr<GridContainer> grid;
};

} // namespace vld
