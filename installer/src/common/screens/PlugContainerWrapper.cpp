/*
 * Keeps a titled grid exactly as wide as the whole cells that fit. fitColumns runs on every resize
 * and whenever cellWidth changes. followRowCount collapses the group when its grid loses its last
 * row and shows it again once a row is added.
 */
#include "common/screens/PlugContainerWrapper.h"

#include "common/ui/GridContainer.h"
#include "common/ui/Label.h"
#include "common/ui/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace vld {

PlugContainerWrapper::PlugContainerWrapper(const std::wstring& titleText, float titleLeftMargin)
    : title(makePtr<Label>())
    , grid(makePtr<GridContainer>(0))
{
    title->setMarginTop(0);
    title->setMarginLeft(titleLeftMargin);
    title->setText(titleText);
    title->setStyles(hugeTextStyle());
    title->setStyle<styles::TextWeight>(0);
    addChild(title);

    grid->setMarginTop(45);
    grid->setColumnSpacing(10);
    grid->setRowSpacing(0);
    grid->setProportional(true);
    grid->onChildAdded.then(this, &PlugContainerWrapper::followRowCount);
    grid->onChildRemoved.then(this, &PlugContainerWrapper::followRowCount);
    addChild(grid);

    setContentSizeMode(ContentSizeMode::clipContent);
    setVisibility(Visibility::collapsed);
    onResized.then(this, &PlugContainerWrapper::fitColumns);
}

PlugContainerWrapper::~PlugContainerWrapper() = default;

void PlugContainerWrapper::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    if (changes.contains(&cellWidth))
        fitColumns();
}

void PlugContainerWrapper::fitColumns()
{
    // For example, a width of 700 with cells of 217 gives floor(3.22) = 3 columns and a grid 651
    // wide. At a width of 100 the floor is 0, so max keeps one column, 217 wide, and clipContent
    // cuts off the overhang.
    const int columns = std::max(1, static_cast<int>(std::floor(getSize().width / cellWidth)));
    grid->setColumnCount(columns);
    grid->setFixedWidth(static_cast<float>(columns) * cellWidth);
}

void PlugContainerWrapper::followRowCount()
{
    setVisibility(grid->getChildren().empty() ? Visibility::collapsed : Visibility::visible);
}

} // namespace vld
