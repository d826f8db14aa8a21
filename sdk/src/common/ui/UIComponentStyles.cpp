// Style inheritance, style bindings and the text settings a UIComponent derives from its styles.

#include "common/ui/GraphicsCaches.h"
#include "common/ui/UI.h"
#include "common/ui/UIComponent.h"
#include "common/ui/graphics/TextMeasure.h"

namespace vld {

// Keeps a component's style collection in step with the values set on it and the entries it
// inherits from its parent, and builds the text paint and font from those styles. Setting or
// inheriting styles invalidates each affected key and then the component's stylesKey().
// Inheritance walks down the children depth first, and a child recurses only when one of its own
// entries changed. The paint and font are rebuilt only while their stale flags are set. Text is
// measured at the UI's scale and reported back in logical units.
void UIComponent::setStyles(const StyleCollection& other)
{
    // A false result from merge returns early, so no key is invalidated.
    if (!styles.merge(other))
        return;
    // Every key of other is invalidated, whether or not its own entry changed.
    for (const auto& [key, value] : other.getEntries())
        invalidate(key);
    invalidate(stylesKey());
}

void UIComponent::inheritStylesFrom(UIComponent& parentComponent)
{
    bool anyChanged = false;
    for (const auto& [key, value] : parentComponent.styles.getEntries()) {
        // inheritEntry reports whether the local entry changed; only those keys are invalidated.
        if (styles.inheritEntry(*value)) {
            invalidate(key);
            anyChanged = true;
        }
    }
    // Nothing changed: no invalidation, no push to the children and no onStylesChanged.
    if (!anyChanged)
        return;
    invalidate(stylesKey());
    // Children inherit from this component's merged collection, not from the parent's.
    pushStylesToChildren();
    onStylesChanged.emit(*this);
}

void UIComponent::pushStylesToChildren()
{
    // The loop walks a copy of the child list, so changes to children during the walk do not
    // disturb the iteration.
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
            // Recursion stops at a child whose entries all stayed the same. Children reached here
            // are invalidated but emit no onStylesChanged.
            child->pushStylesToChildren();
        }
    }
}

ptr<int> UIComponent::bindStyleProperty(PropertyKey key)
{
    ptr<int> token = makePtr<int>();
    // A second call with the same key replaces the stored token.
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
        // TextWeight is an index: 0, 1 and 2 pick 300, 400 and 700, and any other value gives 400.
        // For example, 2 gives 700 and 5 gives 400.
        static constexpr int weights[] = { 300, 400, 700 };
        const int weight = styles.read<styles::TextWeight>();
        font.family = styles.read<styles::TextTypeFace>();
        font.size = styles.read<styles::TextSize>();
        font.weight = weight >= 0 && weight <= 2 ? weights[weight] : 400;
        font.italic = styles.read<styles::TextItalic>();
        font.typeface = getTypeface(
            font.family, FontStyle { font.weight, 5, font.italic ? FontSlant::italic : FontSlant::upright });
        fontStale = false;
    }
    return font;
}

float UIComponent::getUIScale() const
{
    const ptr<UI> owner = getUI();
    return owner ? owner->getScale() : 1.0f;
}

float UIComponent::measureText(const Font& font, std::wstring_view text, Rect* bounds) const
{
    const float scale = getUIScale();
    Font scaled = font;
    scaled.size = font.size * scale;
    // The text is measured at the scaled size and then divided back. With scale 2 and size 10, it
    // is measured at 20, and a width of 80 returns 40.
    const float width = vld::measureText(scaled, text, bounds) / scale;
    if (bounds)
        *bounds = bounds->scaledBy(1 / scale);
    return width;
}

} // namespace vld
