/*
 * Builds the installer's presets from the shared text styles. Each one starts as a copy of its
 * base with the text weight set to 0. Titles and headings then set size, line height, base line
 * and cap line. The link preset adds underlining. The button presets add white text and their
 * background colours.
 */
#include "common/screens/InstallerStyles.h"

#include "common/ui/StyleKeys.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"
#include "common/ui/ThemeColors.h"

namespace vld {
namespace {

// Every installer look draws in the light weight.
StyleCollection lightCopyOf(const StyleCollection& base)
{
    StyleCollection style;
    style.merge(base);
    style.set<styles::TextWeight>(0);
    return style;
}

StyleCollection lightWithLines(const StyleCollection& base, float size, float lineHeight, float baseLine, float capLine)
{
    StyleCollection style = lightCopyOf(base);
    style.set<styles::TextSize>(size);
    style.set<styles::TextLineHeight>(lineHeight);
    style.set<styles::TextBaseLine>(baseLine);
    style.set<styles::TextCapLine>(capLine);
    return style;
}

StyleCollection buttonStyle(Color background, Color hovered)
{
    // Text stays white on hover. The clicked background equals the resting one, so only hovering
    // changes the fill.
    StyleCollection style = lightCopyOf(hugeTextStyle());
    style.set<styles::TextColor>(0xFFFFFFFF);
    style.set<styles::TextColorHover>(0xFFFFFFFF);
    style.set<TextButton::BackgroundColor>(background);
    style.set<TextButton::HoveredBackgroundColor>(hovered);
    style.set<TextButton::ClickedBackgroundColor>(background);
    return style;
}

} // namespace

StyleCollection titleTextStyle()
{
    return lightWithLines(hugeTextStyle(), 40, 41, 34, 9);
}

StyleCollection headingTextStyle()
{
    return lightWithLines(mediumTextStyle(), 20, 22, 18, 5);
}

StyleCollection largeHeadingTextStyle()
{
    return lightWithLines(mediumTextStyle(), 24, 24, 20, 5);
}

StyleCollection itemTextStyle()
{
    return lightCopyOf(smallTextStyle());
}

StyleCollection bodyTextStyle()
{
    return lightCopyOf(mediumTextStyle());
}

StyleCollection linkTextStyle()
{
    StyleCollection style = lightCopyOf(standardTextStyle());
    style.set<styles::TextUnderline>(true);
    return style;
}

StyleCollection primaryButtonStyle()
{
    // The hover green is a slightly lighter shade of the resting green.
    return buttonStyle(0xFF4CBF4A, 0xFF54D352);
}

StyleCollection dangerButtonStyle()
{
    const Color alert = styles::AlertColor::defaultValue();
    // The hover colour lies 10% of the way from the alert colour toward white.
    return buttonStyle(alert, lerpColor(alert, 0xFFFFFFFF, 0.1f));
}

} // namespace vld
