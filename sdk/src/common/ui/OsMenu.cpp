/*
 * Matches hotkeys against menu items and walks a menu tree depth-first to run the first enabled
 * match.
 */
#include "common/ui/OsMenu.h"

#include <algorithm>

namespace vld {

bool OsMenu::matchesHotkey(Modifiers modifiers, KeyCode code) const
{
    return std::any_of(
        hotkeys.begin(), hotkeys.end(), [&](const Hotkey& hotkey) { return hotkey.matches(modifiers, code); });
}

std::wstring menuItemText(const OsMenu& item)
{
    if (item.hotkeys.empty())
        return item.text;
    // Only the first hotkey is shown; the others still trigger the item.
    return item.text + L"\t" + item.hotkeys.front().toString();
}

bool triggerMenuHotkey(const ptr<OsMenu>& root, Modifiers modifiers, KeyCode code)
{
    if (!root || !root->enabled)
        return false;
    if (root->matchesHotkey(modifiers, code)) {
        // Held for the call: a handler may drop the menu tree.
        const ptr<OsMenu> keep = root;
        keep->trigger();
        return true;
    }
    // The child list is copied, so a handler that edits it cannot disturb this walk; any_of stops
    // at the first subtree that ran an item.
    const std::vector<ptr<OsMenu>> children = root->children;
    return std::any_of(children.begin(), children.end(),
        [&](const ptr<OsMenu>& child) { return triggerMenuHotkey(child, modifiers, code); });
}

} // namespace vld
