#pragma once
// Native menus built from an OsMenu tree: a menu bar and its GtkMenus.

#include "common/system/Ptr.h"
#include "common/ui/OsMenu.h"

#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace vld {

// A GtkMenuBar (bar) or GtkMenu with one item per node: separators,
// submenus for nodes with children, the first hotkey's text beside the item's
// text, check marks and disabled items. Choosing an item triggers its node
// while the node lives; the items hold the nodes weakly.
GtkWidget* createMenu(const std::vector<ptr<OsMenu>>& items, bool bar);

} // namespace vld
