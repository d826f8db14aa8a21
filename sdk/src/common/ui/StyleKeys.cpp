/*
 * Supplies the defaults of the style keys that have no fixed one. Each theme colour key reads its
 * palette colour from themeColors() at the moment its default is asked for, so a later value
 * follows the palette current then, while values already made keep theirs.
 */
#include "common/ui/StyleKeys.h"

#include "common/ui/ThemeColors.h"

namespace vld::styles {

ColorMatrix DisabledColorMatrix::defaultValue()
{
    return disabledColorMatrix();
}

// The hover text colour has no palette colour of its own; it shares the theme's handle colour.
Color TextColorHover::defaultValue()
{
    return themeColors().handle;
}
Color ForegroundColor::defaultValue()
{
    return themeColors().foreground;
}
Color WindowBackgroundColor::defaultValue()
{
    return themeColors().windowBackground;
}
Color PanelBackgroundColor::defaultValue()
{
    return themeColors().panelBackground;
}
Color ControlBackgroundColor::defaultValue()
{
    return themeColors().controlBackground;
}
Color MainBackgroundColor::defaultValue()
{
    return themeColors().mainBackground;
}
Color ActiveColor::defaultValue()
{
    return themeColors().active;
}
Color PassiveColor::defaultValue()
{
    return themeColors().passive;
}
Color HandleColor::defaultValue()
{
    return themeColors().handle;
}
Color AlertColor::defaultValue()
{
    return themeColors().alert;
}
Color EncoderColor::defaultValue()
{
    return themeColors().encoder;
}
Color SelectionBackgroundColor::defaultValue()
{
    return themeColors().selectionBackground;
}

} // namespace vld::styles
