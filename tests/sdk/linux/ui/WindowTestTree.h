#pragma once
// The small tree the window tests show: a white 200 × 120 root holding a red
// box (20, 20, 100, 80) and a blue box (120, 20, 180, 80), both focusable.

#include "common/ui/UI.h"
#include "common/ui/UIComponent.h"
#include "common/ui/UIRoot.h"

namespace vld::test {

struct WindowTestTree {
    explicit WindowTestTree(const ptr<UI>& ui)
    {
        const ptr<UIRoot>& root = ui->getRoot();
        root->setFixedSize(200, 120);
        root->setBackgroundColor(0xffffffff);
        red = box(root, 20, 0xffff0000);
        blue = box(root, 120, 0xff0000ff);
        ui->update();
    }

    static ptr<UIComponent> box(const ptr<UIRoot>& root, float left, Color color)
    {
        ptr<UIComponent> component = makePtr<UIComponent>();
        component->setFixedSize(left == 20 ? 80 : 60, 60);
        component->setMarginLeftTop(left, 20);
        component->setBackgroundColor(color);
        component->setFocusable(true);
        root->addChild(component);
        return component;
    }

    ptr<UIComponent> red;
    ptr<UIComponent> blue;
};

} // namespace vld::test
