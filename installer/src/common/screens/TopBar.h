#pragma once
// The navigation strip along the top of the main window: the tabs
// "Products", "User", "Update" and "Settings" at the left, the warning
// button and "?" at the right. It marks the tab of the controller's mode,
// disables the tabs that may not be used in it, puts a badge on "Update"
// while the installed release is not the newest one, and shows the warning
// button while the issue scan has something to repair.
//
// Main thread only. The controller is held weakly: once it is gone, clicks
// and refreshes do nothing.

#include "common/ui/UIComponent.h"

#include <array>
#include <vector>

namespace vld {

class PluginRepository;
class SuperSoaker;
class TextButton;

class TopBar : public UIComponent {
public:
    TopBar(const ptr<SuperSoaker>& controller, ptr<PluginRepository> repository);
    ~TopBar() override;

    // Visibility, the marked tab, the enabled tabs, the warning button and the badge.
    void refresh();

    // In creation order: "Products", "User", "Update", "Settings", the warning button, "?".
    const std::vector<ptr<TextButton>>& getTabs() const { return tabs; }
    // The button that stands for a mode; empty for the modes without one.
    const ptr<TextButton>& getModeTab(int mode) const { return modeTabs.at(static_cast<std::size_t>(mode)); }
    const ptr<TextButton>& getWarningButton() const { return warningButton; }
    const ptr<UIComponent>& getUpdateBadge() const { return updateBadge; }

private:
    ptr<TextButton> addTab(UIComponent& list, const std::wstring& caption, bool centred);
    void refreshUpdateTab(std::array<bool, 13>& enabled);

    weakPtr<SuperSoaker> controller;
    ptr<PluginRepository> repository;
    std::vector<ptr<TextButton>> tabs;
    std::vector<ptr<TextButton>> alertTabs;
    std::array<ptr<TextButton>, 13> modeTabs;
    ptr<TextButton> warningButton;
    ptr<UIComponent> updateBadge;
};

} // namespace vld
