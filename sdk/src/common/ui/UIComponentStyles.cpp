// Style inheritance, style bindings and the text settings a UIComponent derives from its styles.

#include "common/ui/UI.h"
#include "common/ui/UIComponent.h"

namespace vld {

void UIComponent::setStyles(const StyleCollection& other)
{
    if (!styles.merge(other))
        return;
    for (const auto& [key, value] : other.getEntries())
        invalidate(key);
    invalidate(stylesKey());
}

void UIComponent::inheritStylesFrom(UIComponent& parentComponent)
{
    bool anyChanged = false;
    for (const auto& [key, value] : parentComponent.styles.getEntries()) {
        if (styles.inheritEntry(*value)) {
            invalidate(key);
            anyChanged = true;
        }
    }
    if (!anyChanged)
        return;
    invalidate(stylesKey());
    pushStylesToChildren();
    onStylesChanged.emit(*this);
}

void UIComponent::pushStylesToChildren()
{
    for (const ptr<UIComponent>& child : std::vector<ptr<UIComponent>>(children)) {
        bool anyChanged = false;
        for (const auto& [key, value] : styles.getEntries()) {
            if (child->styles.inheritEntry(*value)) {
                child->invalidate(key);
                anyChanged = true;
            }
        }
        if (anyChanged) {
            child->invalidate(child->stylesKey());
            child->pushStylesToChildren();
        }
    }
}

ptr<int> UIComponent::bindStyleProperty(PropertyKey key)
{
    ptr<int> token = makePtr<int>();
    styleBindings[key] = token;
    return token;
}

Paint UIComponent::getTextPaint()
{
    if (textPaintStale) {
        textPaint = Paint::fill(styles.read<styles::TextColor>());
        textPaintStale = false;
    }
    return textPaint;
}

Font UIComponent::getFont()
{
    if (fontStale) {
        static constexpr int weights[] = { 300, 400, 700 };
        const int weight = styles.read<styles::TextWeight>();
        font.family = styles.read<styles::TextTypeFace>();
        font.size = styles.read<styles::TextSize>();
        font.weight = weight >= 0 && weight <= 2 ? weights[weight] : 400;
        font.italic = styles.read<styles::TextItalic>();
        fontStale = false;
    }
    return font;
}

} // namespace vld
