#pragma once
// The toolkit's palette, the disabled look derived from it, and the theme
// style collection that carries the palette and the basic text settings into
// component trees. Set once at start-up (loadColors), read-only afterwards.

#include "common/ui/graphics/Color.h"
#include "common/ui/graphics/ColorMatrix.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <array>

namespace vld {

class StyleCollection;

struct ThemeColors {
    Color windowBackground = 0xFF1C2026;
    Color mainBackground = 0xFF4E4C4A;
    Color panelBackground = 0xFF2F2E2D;
    Color controlBackground = 0xFF232323;
    Color foreground = 0xFF8E8A87;
    Color groupForeground = 0xFF53514F;
    Color groupBackground = 0xFF434240;
    Color text = 0xFFBDBDBD;
    Color knob = 0xFF323131;
    Color unimportantText = 0xFF898786;
    Color passive = 0xFF696969;
    Color active = 0xFF71AAFF;
    Color modulation = 0xFFF78D57;
    Color audioRateModulation = 0xFF7EC161;
    Color auxModulation = 0xFFDFCB55;
    Color modulationBackground = 0xFF262626;
    Color alert = 0xFFBF312E;
    Color encoder = 0xFF64615F;
    Color handle = 0xFFCACACA;
    Color mute = 0xFFFF8584;
    Color solo = 0xFF61BD54;
    Color left = 0xFF61B264;
    Color right = 0xFFB460AE;
    Color mid = 0xFF437DDD;
    Color side = 0xFFD79E4F;
    Color selectionBackground = 0xFF314D75;
    Color selectionForeground = 0xFFEEEEEE;
    Color gridMinor = 0xFF2B2B2B;
    Color gridMajor = 0xFF414141;
    Color disabledTint = 0xFF888888;
};

// The process-wide palette.
const ThemeColors& themeColors();
// The default of styles::DisabledColorMatrix, derived from disabledTint and mainBackground.
const ColorMatrix& disabledColorMatrix();
// The process-wide theme style collection.
const StyleCollection& themeStyles();

// Whether loadColors reads "colors.conf"; call before loadColors.
void setColorsFileEnabled(bool enabled);
// Reads "colors.conf" from the data folder (when enabled), then rebuilds the
// disabled colour matrix and the theme style collection.
void loadColors();
// Returns the palette to its built-in values and rebuilds what derives from it.
void restoreBuiltInColors();

// Reads one colour, "hsl H S L" or hexadecimal RGB; a value that does not read leaves the colour as it was.
void readThemeColor(const boost::property_tree::ptree& colors, const char* key, Color& color);
// Hue in turns, saturation 0 to 1, L the target relative luminance in linear light.
std::array<float, 4> hslToLinearRgb(float hue, float saturation, float luminance);
Color linearRgbToColor(const std::array<float, 4>& linear);
Color lerpColor(Color a, Color b, float t);
ColorMatrix makeDisabledColorMatrix(Color tint, Color mainBackground);

} // namespace vld
