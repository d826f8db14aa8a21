#pragma once
// One node of a native menu tree. The root stands for the menu bar and its
// children are the bar's entries; the window host builds the native menus
// from the tree and keeps them in step through onChanged.
//
// Main thread only.

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/ui/Hotkey.h"

#include <string>
#include <vector>

namespace vld {

class OsMenu {
public:
    enum Kind : int { item = 0, separator = 1 };

    int kind = item;
    std::wstring text;
    bool enabled = true;
    // Non-empty makes the item a submenu.
    std::vector<ptr<OsMenu>> children;
    bool checked = false;
    // The first one is shown beside the text; every one runs the item.
    std::vector<Hotkey> hotkeys;

    // The item was chosen, from the menu or through a hotkey.
    Event<> onTriggered;
    // Fire after changing text, enabled or checked to refresh the native item.
    Event<> onChanged;

    bool matchesHotkey(Modifiers modifiers, KeyCode code) const;
    void trigger() { onTriggered.emit(); }
};

// The text and, after a tab, the first hotkey's text.
std::wstring menuItemText(const OsMenu& item);

// Runs the first enabled item below root (root included) with a matching
// hotkey; a disabled node hides its whole subtree. False when none matched.
bool triggerMenuHotkey(const ptr<OsMenu>& root, Modifiers modifiers, KeyCode code);

} // namespace vld
