/*
 * Shows a warning naming the programs the usage tester reports, kept current by the tester's
 * changed signal and by changes to the suppressed property. Without a tester it adds no child and
 * connects nothing. The text is empty while the warning is suppressed or the list is empty.
 */
#include "common/screens/UsageTestContainer.h"

#include "common/app/UsageTester.h"
#include "common/system/TextHelpers.h"
#include "common/screens/WarningContainer.h"

namespace vld {

UsageTestContainer::UsageTestContainer(const ptr<UsageTester>& tester)
{
    if (!tester)
        return;
    warning = addChild(makePtr<WarningContainer>());
    warning->setHorizontalAlignment(Alignment::fill);
    warning->setVisibility(Visibility::collapsed);
    warning->setMinWidth(123);
    tester->changed().then(this, &UsageTestContainer::onProgramsChanged);
    programs = tester->usingPrograms();
    updateWarning();
    onChange(&suppressed).then(this, &UsageTestContainer::updateWarning);
}

UsageTestContainer::~UsageTestContainer() = default;

void UsageTestContainer::onProgramsChanged(const std::vector<std::wstring>& newPrograms)
{
    // Skips assignment when the signal passes this container's own vector.
    if (&newPrograms != &programs)
        programs = newPrograms;
    updateWarning();
}

void UsageTestContainer::updateWarning()
{
    if (suppressed || programs.empty()) {
        warning->setText(L"");
        return;
    }
    warning->setText(L"The following programs seem to be currently using Vostrelind files and may cause installation "
                     L"issues if they are not closed:\n"
        + join(programs, L", "));
}

} // namespace vld
