#pragma once
// Driving the installer's screens in an offscreen window: animation frames
// on the driven clock, and clicks that buttons report.

#include "sdk/common/ui/DrivenClock.h"

#include "common/ui/Label.h"
#include "common/ui/MouseEvent.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/TextButton.h"

#include <string>
#include <vector>

namespace vld::test {

// Frames 50 ms apart, each followed by an update pass.
inline void runFrames(OffscreenWindow& window, DrivenClock& clock, int count)
{
    for (int i = 0; i < count; ++i) {
        clock.advance(50);
        window.frame(0.05f);
        window.pump();
    }
}

// A left click as the button reports it, whatever the pointer does.
inline void clickButton(TextButton& button)
{
    MouseEvent event(MouseEventType::buttonUp, 0, MouseButton::left, {}, {}, Modifiers {}, nullptr);
    button.clicked.emit(button, event);
}

// The texts of the labels that are shown, in tree order; hidden parts are left out.
inline void collectShownTexts(const UIComponent& component, std::vector<std::wstring>& texts)
{
    if (!component.isVisible())
        return;
    if (const auto* label = dynamic_cast<const Label*>(&component))
        texts.push_back(label->getText());
    for (const ptr<UIComponent>& child : component.getChildren())
        collectShownTexts(*child, texts);
}

inline std::vector<std::wstring> shownTexts(const UIComponent& root)
{
    std::vector<std::wstring> texts;
    collectShownTexts(root, texts);
    return texts;
}

// The shown buttons with this caption, in tree order.
inline void collectButtons(
    const ptr<UIComponent>& component, const std::wstring& caption, std::vector<ptr<TextButton>>& buttons)
{
    if (!component->isVisible())
        return;
    if (const auto button = boost::dynamic_pointer_cast<TextButton>(component); button && button->getText() == caption)
        buttons.push_back(button);
    for (const ptr<UIComponent>& child : component->getChildren())
        collectButtons(child, caption, buttons);
}

inline std::vector<ptr<TextButton>> findButtons(const ptr<UIComponent>& root, const std::wstring& caption)
{
    std::vector<ptr<TextButton>> buttons;
    collectButtons(root, caption, buttons);
    return buttons;
}

} // namespace vld::test
