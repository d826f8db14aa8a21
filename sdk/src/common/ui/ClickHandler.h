#pragma once
// A drag handler that adds click, double click, pressed state and hover
// notifications, fired with the attached component. Buttons draw their
// pressed look from isDown.
//
// Main thread only.

#include "common/ui/DragHandler.h"

namespace vld {

class ClickHandler : public DragHandler {
public:
    ClickHandler();
    ~ClickHandler() override;

    void attach(const ptr<UIComponent>& target) override;
    void detach() override;

    bool isDown() const { return down; }

    // A button up over the component (or a descendant) that ends a press.
    Event<UIComponent&, MouseEvent&> onClick;
    // Taken only while it has a listener; otherwise the window delivers the
    // double click again as a press.
    Event<UIComponent&, MouseEvent&> onDoubleClick;
    // The pressed state changed.
    Event<UIComponent&, MouseEvent&> onDown;
    // The pointer entered or left.
    Event<UIComponent&, MouseEvent&> onHover;

private:
    void doubleClicked(MouseEvent& event);
    void setDown(bool isDown, MouseEvent& event);

    bool down = false;
};

} // namespace vld
