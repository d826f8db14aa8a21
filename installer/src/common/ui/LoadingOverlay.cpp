/*
 * Covers its parent, with margin 0, with a half-transparent black veil. A centred column holds a
 * spinner above the "Loading..." label, 12 apart.
 */
#include "common/ui/LoadingOverlay.h"

#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/ProgressSpinner.h"

namespace vld {

LoadingOverlay::LoadingOverlay()
    : label(makePtr<Label>())
{
    setMargin(0);
    setBackgroundColor(0x80000000);
    const ptr<VListContainer> column = addChild(makePtr<VListContainer>());
    column->setHorizontalAlignment(Alignment::center);
    column->setVerticalAlignment(Alignment::center);
    column->setSpacing(12);
    const ptr<ProgressSpinner> spinner = column->addChild(makePtr<ProgressSpinner>());
    spinner->setHorizontalAlignment(Alignment::center);
    label->setText(L"Loading...");
    label->setHorizontalAlignment(Alignment::center);
    column->addChild(label);
}

} // namespace vld
