#pragma once
// The warning that names the running programs which use the engine's files,
// as the usage tester reports them. Without a tester it is an empty
// component. The screens that hold it suppress it in their quiet modes.

#include "common/ui/UIComponent.h"

#include <string>
#include <vector>

namespace vld {

class UsageTester;
class WarningContainer;

class UsageTestContainer : public UIComponent {
public:
    // Follows the tester without keeping it.
    explicit UsageTestContainer(const ptr<UsageTester>& tester);
    ~UsageTestContainer() override;

    void setSuppressed(bool value) { setProperty(suppressed, value); }
    const ptr<WarningContainer>& getWarning() const { return warning; }

private:
    void onProgramsChanged(const std::vector<std::wstring>& newPrograms);
    void updateWarning();

    bool suppressed = false;
    ptr<WarningContainer> warning;
    std::vector<std::wstring> programs;
};

} // namespace vld
