#pragma once
// The settings screen: which plug-in formats are installed and into which
// folders, and (after the first run) the way to remove everything. It edits
// a copy of the configuration; "Apply" checks every folder and hands the copy
// on through done. "Uninstall" asks once more in the bar below before it
// starts the full uninstall.
//
// Main thread only.

#include "common/engine/Configuration.h"
#include "common/system/Event.h"
#include "common/ui/UIComponent.h"

#include <vector>

namespace vld {

class ButtonBar;
class FormValidator;
class FormatConfiguration;
class KeyEvent;
class SuperSoaker;
class TextButton;

class ConfigurationScreen : public UIComponent {
public:
    // The first run has nothing to compare with: "Apply" is offered at once
    // and the full uninstall is not.
    ConfigurationScreen(ptr<SuperSoaker> controller, const Configuration& configuration, bool firstRun);
    ~ConfigurationScreen() override;

    void propertiesChanged(const ChangeSet& changes) override;

    // "Apply" with every folder valid: the new configuration, marked stored.
    EventSlot<Configuration>& done() { return onDone; }

    // Shows the state of the edits (or of the pending confirmation) in the bar.
    void refresh();

    const Configuration& getEditedConfiguration() const { return edited; }
    const std::vector<ptr<FormatConfiguration>>& getRows() const { return rows; }
    const ptr<ButtonBar>& getButtonBar() const { return bar; }
    const ptr<TextButton>& getApplyButton() const { return apply; }
    const ptr<TextButton>& getCancelButton() const { return cancel; }
    const ptr<TextButton>& getConfirmButton() const { return confirm; }
    const ptr<TextButton>& getUninstallButton() const { return uninstall; }
    const ptr<UIComponent>& getUninstallSection() const { return uninstallSection; }
    const ptr<UIComponent>& getScroller() const { return scroller; }

private:
    bool validateAll();
    bool hasChanges() const;
    void onApplyClicked();
    void onKeyDown(KeyEvent& event);
    void onUninstallClicked();
    void onConfirmClicked();
    void cancelFullUninstall();

    Event<Configuration> onDone;
    weakPtr<SuperSoaker> controller;
    std::vector<ptr<FormValidator>> validators;
    std::vector<ptr<FormatConfiguration>> rows;
    bool firstRun;
    const Configuration initial;
    Configuration edited;
    ptr<TextButton> apply;
    ptr<TextButton> cancel;
    ptr<TextButton> confirm;
    ptr<TextButton> uninstall;
    ptr<ButtonBar> bar;
    ptr<UIComponent> uninstallSection;
    ptr<UIComponent> scroller;
    bool confirmingFullUninstall = false;
};

} // namespace vld
