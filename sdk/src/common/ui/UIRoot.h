#pragma once
// The root of a window's component tree, owned by the window's UI.

#include "common/ui/UIComponent.h"

namespace vld {

class UIRoot : public UIComponent {
public:
    explicit UIRoot(const ptr<UI>& owner) { adoptUI(owner); }
    ~UIRoot() override = default;
};

} // namespace vld
