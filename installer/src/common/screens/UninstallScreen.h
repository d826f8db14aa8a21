#pragma once
// The removal of everything the installer put on this computer. Until its work
// is built it is an empty screen of the full-uninstall mode.
//
// Main thread only.

#include "common/ui/UIComponent.h"

namespace vld {

class UninstallScreen : public UIComponent {
public:
    void start() { }
};

} // namespace vld
