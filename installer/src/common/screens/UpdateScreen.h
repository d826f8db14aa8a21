#pragma once
// The choice of another release for every installed product: the releases
// of the catalogue as rows on the left (previews only while the shared
// setting "showPreviewVersions" of the settings file "installer" allows
// them), their notes on the right, and below them a note about version 2,
// the installed products that the chosen release lacks, the programs that
// hold the engine's files, and "Update" or "Downgrade", which hands the
// switch to the controller.
//
// Main thread only. The setting is followed while the screen is open,
// whichever process changes it.

#include "common/engine/Release.h"
#include "common/ui/UIComponent.h"

#include <vector>

namespace vld {

class ButtonBar;
class Label;
class PluginRepository;
class ReleaseInfoItem;
class Scroller;
class SettingsFile;
class SuperSoaker;
class TextButton;
class UsageTestContainer;
class UsageTester;
class VListContainer;
class VScrollbar;
class VersionItem;
class WarningContainer;

class UpdateScreen : public UIComponent {
public:
    UpdateScreen(
        const ptr<SuperSoaker>& controller, ptr<PluginRepository> repository, const ptr<UsageTester>& usageTester);
    ~UpdateScreen() override;

    // The check box's click: stores the inverted setting.
    void togglePreviewVersions();

    bool isShowingPreviews() const { return showPreviews; }
    const std::vector<ptr<VersionItem>>& getRows() const { return rows; }
    const std::vector<ptr<ReleaseInfoItem>>& getNoteBlocks() const { return noteBlocks; }
    const ptr<Label>& getNoPreviewsLabel() const { return noPreviewsLabel; }
    const ptr<TextButton>& getActionButton() const { return actionButton; }
    const ptr<ButtonBar>& getButtonBar() const { return buttonBar; }
    const ptr<TextButton>& getPreviewCheckbox() const { return previewCheckbox; }
    const ptr<WarningContainer>& getMissingProductsWarning() const { return missingProductsWarning; }
    const ptr<WarningContainer>& getVersionNote() const { return versionNote; }

private:
    void updatePreviewCheckbox();
    void rebuildList();
    void onVersionSelected(VersionItem& row);
    void refresh();
    void onActionButton();
    std::uint32_t latestVersion() const;

    weakPtr<SuperSoaker> controller;
    ptr<PluginRepository> repository;
    ptr<UsageTester> usageTester;
    ptr<TextButton> actionButton;
    std::vector<ptr<VersionItem>> rows;
    std::vector<ptr<ReleaseInfoItem>> noteBlocks;
    ptr<Label> noPreviewsLabel;
    ptr<SettingsFile> installerSettings;
    bool showPreviews = false;
    ptr<ButtonBar> buttonBar;
    ptr<VListContainer> notesList;
    ptr<Scroller> notesScroller;
    ptr<UsageTestContainer> usageWarning;
    ptr<WarningContainer> missingProductsWarning;
    ptr<WarningContainer> versionNote;
    ptr<VListContainer> versionList;
    ptr<VScrollbar> notesScrollbar;
    ptr<VScrollbar> versionScrollbar;
    ptr<Scroller> versionScroller;
    ptr<TextButton> previewCheckbox;
};

} // namespace vld
