#pragma once
// One row of the product list: the product's name and tag line, a column
// with its check and update marks, a "FREE" badge for free products and a
// tool tip with the installed version. The list decides what the row may do
// by writing its four properties; the row follows its product's events
// itself and dims or brightens its whole content with a short fade of the
// colour level (see ColorLevel.h).
//
// Main thread only. The product must outlive the row.

#include "common/screens/LinearFade.h"
#include "common/ui/ClickHandler.h"
#include "common/ui/UIComponent.h"

namespace vld {

class FadeContainer;
class HListContainer;
class Label;
class Plugin;
class PluginRepository;
class ToolTip;

class PluginItem : public UIComponent {
public:
    // The repository tells whether the product is part of the installed release.
    PluginItem(ptr<Plugin> plugin, ptr<PluginRepository> repository);
    ~PluginItem() override;

    void animate() override;
    void propertiesChanged(const ChangeSet& changes) override;

    // The product is in the list's selection.
    void setChecked(bool value) { setProperty(checked, value); }
    // Clicks ask for the selection; the row shows the hand and a hover highlight.
    void setSelectable(bool value) { setProperty(selectable, value); }
    // The colour levels shown while checked and while not.
    void setCheckedLevel(float value) { setProperty(checkedLevel, value); }
    void setUncheckedLevel(float value) { setProperty(uncheckedLevel, value); }
    bool isChecked() const { return checked; }
    bool isSelectable() const { return selectable; }

    // A click while selectable; the list toggles the selection.
    Event<PluginItem&> selectRequested;

    const ptr<Plugin>& getPlugin() const { return plugin; }
    // The product has a menu picture among the resources: it is a premium one.
    bool hasMenuPicture() const { return menuPicture; }
    // The product offers the format "bank".
    bool isBank() const { return bank; }
    // The colour level of this instant.
    float currentLevel() const { return level.value(); }

    const ptr<HListContainer>& getContentRow() const { return contentRow; }
    const ptr<FadeContainer>& getCheckMark() const { return checkMark; }
    const ptr<FadeContainer>& getUpdateMark() const { return updateMark; }
    // Empty unless the product is free.
    const ptr<FadeContainer>& getFreeBadge() const { return freeBadge; }
    const ptr<Label>& getNameLabel() const { return nameLabel; }
    const ptr<Label>& getTagLineLabel() const { return tagLineLabel; }
    const ptr<ToolTip>& getToolTip() const { return toolTip; }

private:
    void buildContent();
    ptr<FadeContainer> makeFreeBadge() const;
    void updateState();
    void onClicked();

    bool checked = false;
    bool selectable = false;
    float checkedLevel = 1.0f;
    float uncheckedLevel = 0.0f;
    ptr<Plugin> plugin;
    ptr<PluginRepository> repository;
    ptr<HListContainer> contentRow;
    LinearFade level;
    ptr<FadeContainer> checkMark;
    ptr<FadeContainer> updateMark;
    ptr<FadeContainer> freeBadge;
    ptr<Label> nameLabel;
    ptr<Label> tagLineLabel;
    ClickHandler clickHandler;
    ptr<ToolTip> toolTip;
    bool menuPicture = false;
    bool bank = false;
};

} // namespace vld
