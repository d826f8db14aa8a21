#pragma once
// A UI with its root and helpers to build small trees in tests.

#include "common/ui/UI.h"
#include "common/ui/UIComponent.h"
#include "common/ui/UIRoot.h"

namespace vld::test {

// Counts the work a component does in update passes.
class CountingComponent : public UIComponent {
public:
    void layout() override
    {
        ++layoutCount;
        UIComponent::layout();
    }
    void propertiesChanged(const ChangeSet& changes) override
    {
        ++propertiesChangedCount;
        UIComponent::propertiesChanged(changes);
    }
    void afterLayout() override { ++afterLayoutCount; }

    int layoutCount = 0;
    int propertiesChangedCount = 0;
    int afterLayoutCount = 0;
};

struct UiTestTree {
    UiTestTree()
        : ui(makePtr<UI>())
        , root(ui->getRoot())
    {
        ui->update();
    }

    template <class T = UIComponent> ptr<T> add(const ptr<UIComponent>& parent, Rect rect)
    {
        ptr<T> child = makePtr<T>();
        child->setFixedSize(rect.width(), rect.height());
        child->setMarginLeftTop(rect.left, rect.top);
        parent->addChild(child);
        return child;
    }

    ptr<UI> ui;
    ptr<UIRoot> root;
};

} // namespace vld::test
