#pragma once
// The product list: every product of the catalogue as a row in one of three
// groups, the selection header, the way into the removal mode, the warning
// about running programs that use the engine, and the bar with the summary,
// the action buttons and the progress of the running tasks. It lives for the
// whole run and follows the controller's mode; it is the screen of `Done`,
// `Install`, `Uninstall` and `Progress` and collapses in every other mode.
//
// Main thread only. The controller is held weakly: once it is gone, the
// handlers do nothing.

#include "common/app/InstallerMode.h"
#include "common/ui/UIComponent.h"

#include <set>
#include <string>
#include <vector>

namespace vld {

class ButtonBar;
class CommandClient;
class Configuration;
class DataLoader;
class ErrorHandler;
class HListContainer;
class Plugin;
class PluginItem;
class PluginRepository;
class PlugContainerWrapper;
class Scroller;
class SuperSoaker;
class TaskExecutor;
class TextButton;
class UsageTestContainer;
class UsageTester;

class MainScreen : public UIComponent {
public:
    MainScreen(const ptr<SuperSoaker>& controller, ptr<CommandClient> commandClient, ptr<Configuration> configuration,
        ptr<PluginRepository> repository, ptr<TaskExecutor> executor, ptr<DataLoader> dataLoader,
        ptr<UsageTester> usageTester, ptr<ErrorHandler> errorHandler);
    ~MainScreen() override;

    // Follows the running tasks on every frame while there are any.
    void animate() override;

    // The rows' states, the visible parts and the bar for the current mode;
    // leaves `Progress` once no task is left.
    void updateSummary();
    void clearSelection();
    void selectAllAvailable();
    void togglePlugin(PluginItem& row);
    // The closing message with "Sweet!", in `Done` only.
    void showFinished(const std::wstring& text);
    void onActionButton();
    void onCancel();
    // One new row per product of the catalogue. Products stay selected across
    // a reload by their id while their new rows can still be selected.
    void reloadPlugins();

    // In catalogue order.
    const std::vector<ptr<PluginItem>>& getRows() const { return rows; }
    const std::set<ptr<Plugin>>& getSelection() const { return selection; }
    const ptr<PlugContainerWrapper>& getPremiumGroup() const { return premiumGroup; }
    const ptr<PlugContainerWrapper>& getGroundkitGroup() const { return groundkitGroup; }
    const ptr<PlugContainerWrapper>& getBanksGroup() const { return banksGroup; }
    const ptr<Scroller>& getScroller() const { return scroller; }
    const ptr<UsageTestContainer>& getWarningBlock() const { return warningBlock; }
    const ptr<ButtonBar>& getButtonBar() const { return buttonBar; }
    const ptr<TextButton>& getCancelButton() const { return cancelButton; }
    const ptr<TextButton>& getActionButton() const { return actionButton; }
    const ptr<HListContainer>& getSelectionHeader() const { return selectionHeader; }
    const ptr<TextButton>& getRemovalButton() const { return removalButton; }

private:
    void buildColumn(const ptr<UIComponent>& column);
    void buildButtonBar();
    void addPluginItem(const ptr<Plugin>& plugin);
    void removePluginItem(const ptr<Plugin>& plugin);
    PlugContainerWrapper& groupFor(const PluginItem& row) const;
    void updateRows(InstallerMode mode, bool& anySelectable, bool& anyInstalled);
    void updateParts(InstallerMode mode, bool anySelectable, bool anyInstalled);
    std::vector<ptr<Plugin>> selectedInCatalogueOrder() const;
    void startUninstall(SuperSoaker& controller);
    bool startInstall(SuperSoaker& controller);
    void setSelected(PluginItem& row, bool selected);
    void showRemovalMode();

    weakPtr<SuperSoaker> controller;
    ptr<CommandClient> commandClient;
    ptr<Configuration> configuration;
    ptr<PluginRepository> repository;
    ptr<TaskExecutor> executor;
    ptr<DataLoader> dataLoader;
    ptr<UsageTester> usageTester;
    ptr<ErrorHandler> errorHandler;
    ptr<PlugContainerWrapper> premiumGroup;
    ptr<PlugContainerWrapper> groundkitGroup;
    ptr<PlugContainerWrapper> banksGroup;
    ptr<Scroller> scroller;
    std::vector<ptr<PluginItem>> rows;
    // Ordered by identity; actions take it in catalogue order.
    std::set<ptr<Plugin>> selection;
    ptr<UsageTestContainer> warningBlock;
    ptr<ButtonBar> buttonBar;
    ptr<TextButton> cancelButton;
    ptr<TextButton> actionButton;
    ptr<HListContainer> selectionHeader;
    ptr<TextButton> removalButton;
};

} // namespace vld
