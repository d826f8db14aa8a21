/*
 * Keeps one process-wide theme: a palette of named colours, a colour matrix for disabled controls,
 * and a style collection built from both. loadColors overwrites palette entries from a JSON
 * colors.conf in the data folder, each key through readThemeColor, and restoreBuiltInColors resets
 * the palette to its defaults. Both then call rebuildDerived so the matrix and the styles follow
 * the palette. The HSL, gamma and blend helpers turn "hsl" entries into packed colours.
 */
#include "common/ui/ThemeColors.h"

#include "common/platform/RegularFile.h"
#include "common/system/BoundedJson.h"
#include "common/system/PathLayout.h"
#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"
#include "common/ui/StyleCollection.h"
#include "common/ui/StyleKeys.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vld {
namespace {

struct NamedColor {
    const char* key;
    Color ThemeColors::*member;
};

// Maps each JSON key to the palette member it sets; loadColors walks the whole table in order.
constexpr NamedColor namedColors[] = {
    { "window_background", &ThemeColors::windowBackground },
    { "main_background", &ThemeColors::mainBackground },
    { "panel_background", &ThemeColors::panelBackground },
    { "control_background", &ThemeColors::controlBackground },
    { "foreground", &ThemeColors::foreground },
    { "group_foreground", &ThemeColors::groupForeground },
    { "group_background", &ThemeColors::groupBackground },
    { "text", &ThemeColors::text },
    { "knob", &ThemeColors::knob },
    { "unimportant_text", &ThemeColors::unimportantText },
    { "passive", &ThemeColors::passive },
    { "active", &ThemeColors::active },
    { "modulation", &ThemeColors::modulation },
    { "audio_rate_modulation", &ThemeColors::audioRateModulation },
    { "aux_modulation", &ThemeColors::auxModulation },
    { "modulation_background", &ThemeColors::modulationBackground },
    { "alert", &ThemeColors::alert },
    { "encoder", &ThemeColors::encoder },
    { "handle", &ThemeColors::handle },
    { "mute", &ThemeColors::mute },
    { "solo", &ThemeColors::solo },
    { "left", &ThemeColors::left },
    { "right", &ThemeColors::right },
    { "mid", &ThemeColors::mid },
    { "side", &ThemeColors::side },
    { "selection_background", &ThemeColors::selectionBackground },
    { "selection_foreground", &ThemeColors::selectionForeground },
    { "grid_minor", &ThemeColors::gridMinor },
    { "grid_major", &ThemeColors::gridMajor },
    { "disabled_tint", &ThemeColors::disabledTint },
};

struct Theme {
    ThemeColors colors;
    // colors is declared first, so it is built before this matrix reads it.
    ColorMatrix disabledMatrix = makeDisabledColorMatrix(colors.disabledTint, colors.mainBackground);
    // Empty until the first rebuild; themeStyles rebuilds on demand.
    StyleCollection styles;
    bool colorsFileEnabled = true;
};

Theme& theme()
{
    static Theme instance;
    return instance;
}

void rebuildDerived()
{
    Theme& t = theme();
    const ThemeColors& c = t.colors;
    t.disabledMatrix = makeDisabledColorMatrix(c.disabledTint, c.mainBackground);
    // The same text metrics as the standard text preset (12, 12, 4 and 15), plus the palette
    // colours.
    StyleCollection styles;
    styles.set<styles::TextTypeFace>(L"Sans");
    styles.set<styles::TextWeight>(1);
    styles.set<styles::TextSize>(12);
    styles.set<styles::TextBaseLine>(12);
    styles.set<styles::TextCapLine>(4);
    styles.set<styles::TextLineHeight>(15);
    styles.set<styles::ForegroundColor>(c.foreground);
    styles.set<styles::TextColor>(c.text);
    styles.set<styles::WindowBackgroundColor>(c.windowBackground);
    styles.set<styles::MainBackgroundColor>(c.mainBackground);
    styles.set<styles::PanelBackgroundColor>(c.panelBackground);
    styles.set<styles::ControlBackgroundColor>(c.controlBackground);
    styles.set<styles::ActiveColor>(c.active);
    styles.set<styles::PassiveColor>(c.passive);
    styles.set<styles::EncoderColor>(c.encoder);
    styles.set<styles::HandleColor>(c.handle);
    styles.set<styles::AlertColor>(c.alert);
    styles.set<styles::DisabledColorMatrix>(t.disabledMatrix);
    t.styles = std::move(styles);
}

// A leading decimal number; what follows it is ignored. Independent of the process locale.
float readLeadingFloat(const std::string& text)
{
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars takes no '+' sign, so one is skipped here; "+0.5px" reads 0.5.
    if (begin != end && *begin == '+')
        ++begin;
    float value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Throws when nothing numeric starts the text; readThemeColor catches it.
    if (error != std::errc() || stop == begin)
        throw std::invalid_argument("not a number");
    return value;
}

} // namespace

const ThemeColors& themeColors()
{
    return theme().colors;
}

const ColorMatrix& disabledColorMatrix()
{
    return theme().disabledMatrix;
}

const StyleCollection& themeStyles()
{
    Theme& t = theme();
    // A fresh theme has no styles yet; the first call builds them from the default palette.
    if (t.styles.isEmpty())
        rebuildDerived();
    return t.styles;
}

void setColorsFileEnabled(bool enabled)
{
    theme().colorsFileEnabled = enabled;
}

void loadColors()
{
    Theme& t = theme();
    const boost::filesystem::path file = boost::filesystem::path(PathLayout::get().dataFolder) / "colors.conf";
    // Any account may put anything at the name, a FIFO among them.
    const std::optional<std::string> text = t.colorsFileEnabled ? readRegularFile(file) : std::nullopt;
    if (text) {
        try {
            const boost::property_tree::ptree tree = readBoundedJson(*text, file.string());
            // Keys absent from the file keep their current colours, so the file may list just a
            // few.
            for (const NamedColor& named : namedColors)
                readThemeColor(tree, named.key, t.colors.*named.member);
        } catch (const boost::property_tree::json_parser_error&) {
            // A broken file leaves the palette as it was.
        }
    }
    // Runs with or without a file, so the derived matrix and styles match the palette.
    rebuildDerived();
}

void restoreBuiltInColors()
{
    theme().colors = ThemeColors();
    rebuildDerived();
}

void readThemeColor(const boost::property_tree::ptree& colors, const char* key, Color& color)
{
    try {
        // '\0' as the path separator: keys are matched whole.
        const boost::property_tree::ptree::path_type path(key, '\0');
        // A missing key reads as empty and leaves the colour alone.
        const std::wstring text = fromUtf8(colors.get<std::string>(path, ""));
        if (text.empty())
            return;
        if (startsWith(text, L"hsl ")) {
            std::vector<float> numbers;
            // Example: "hsl 0 1 0.5" gives hue 0, saturation 1 and luminance 0.5, which becomes
            // 0xFFFFA1A1; any piece that fails to read throws and leaves the colour.
            for (const std::wstring& piece : split(text.substr(4), L' ', true, true))
                numbers.push_back(readLeadingFloat(toUtf8(piece)));
            if (numbers.size() != 3)
                return;
            color = linearRgbToColor(hslToLinearRgb(numbers[0], numbers[1], numbers[2]));
            return;
        }
        // Hex without '#': "ff8000" becomes 0xFFFF8000, and alpha is always forced opaque. Eight
        // digits above 7fffffff exceed int, stoi throws, and the colour stays.
        const int value = std::stoi(text, nullptr, 16);
        color = static_cast<Color>(value) | 0xFF000000u;
    } catch (const std::exception&) {
        // Anything that does not read leaves the colour unchanged.
    }
}

// Hue is in turns, with red centred at 0, green at 1/3 and blue at 2/3; luminance is the wanted
// relative luminance under the weights of luminanceOf; alpha is 1.
std::array<float, 4> hslToLinearRgb(float hue, float saturation, float luminance)
{
    // Centre offsets of red, green and blue, and the same plus one half for the rounding.
    const float offsets[3] = { 0.0f, 0.6666667f, 0.33333334f };
    const float roundingOffsets[3] = { 0.5f, 1.1666667f, 0.8333334f };
    std::array<float, 4> rgb { 0, 0, 0, 1 };
    for (int i = 0; i < 3; ++i) {
        const float d = hue + offsets[i];
        const float n = std::floor(hue + roundingOffsets[i]);
        // n rounds d to the nearest integer, so k is 1 within a sixth of a turn of the channel's
        // centre and falls to 0 a third away.
        const float k = std::min(std::max(2.0f - 6.0f * std::fabs(d - n), 0.0f), 1.0f);
        // Saturation 0 gives 1 in every channel, and saturation 1 gives k.
        rgb[i] = saturation * (k - 1.0f) + 1.0f;
    }
    auto luminanceOf = [&rgb] { return (0.2126f * rgb[0] + 0.7152f * rgb[1]) + 0.0722f * rgb[2]; };
    const float y = luminanceOf();
    // Scales the colour so its luminance equals the request: for hue 0, saturation 1, luminance
    // 0.5, (1, 0, 0) has y 0.2126, so red becomes about 2.35.
    for (int i = 0; i < 3; ++i)
        rgb[i] *= luminance / y;
    const float brightest = std::max({ rgb[0], rgb[1], rgb[2] });
    // A channel past 1 is scaled back into range, then the colour is mixed toward white until the
    // luminance is reached again: above, f = (0.5 − 0.2126) / (1 − 0.2126) ≈ 0.365, giving (1,
    // 0.365, 0.365).
    if (brightest > 1.0f) {
        for (int i = 0; i < 3; ++i)
            rgb[i] /= brightest;
        const float scaledY = luminanceOf();
        const float f = (luminance - scaledY) / (1.0f - scaledY);
        for (int i = 0; i < 3; ++i)
            rgb[i] = rgb[i] + f * (1.0f - rgb[i]);
    }
    return rgb;
}

Color linearRgbToColor(const std::array<float, 4>& linear)
{
    auto channel = [](float x) -> Color {
        // A gamma of 1/2.2, then rounding: 0.365 gives 161.8, cast to 161; values above 1 clamp to
        // 255.
        const float v = std::pow(x, 0.45454544f) * 255.0f + 0.5f;
        // NaN (a negative channel) fails both comparisons and gives 0.
        if (!(v >= 0.0f))
            return 0;
        return static_cast<Color>(std::min(v, 255.0f));
    };
    // Packs opaque ARGB with red in bits 16 to 23.
    return 0xFF000000u + channel(linear[0]) * 65536u + channel(linear[1]) * 256u + channel(linear[2]);
}

Color lerpColor(Color a, Color b, float t)
{
    Color result = 0;
    // Blends all four bytes, alpha included; t 0 gives a and t 1 gives b. The cast truncates, so 0
    // to 255 at 0.5 gives 127.
    for (int shift = 0; shift < 32; shift += 8) {
        const float from = static_cast<float>((a >> shift) & 0xff);
        const float to = static_cast<float>((b >> shift) & 0xff);
        const auto value = static_cast<Color>(to * t + from * (1.0f - t));
        result |= (value & 0xff) << shift;
    }
    return result;
}

ColorMatrix makeDisabledColorMatrix(Color tint, Color mainBackground)
{
    const float tints[3] = { static_cast<float>(colorRed(tint)), static_cast<float>(colorGreen(tint)),
        static_cast<float>(colorBlue(tint)) };
    const float backgrounds[3] = { static_cast<float>(colorRed(mainBackground)),
        static_cast<float>(colorGreen(mainBackground)), static_cast<float>(colorBlue(mainBackground)) };
    ColorMatrix matrix;
    matrix.values.fill(0);
    for (int row = 0; row < 3; ++row) {
        // The first three coefficients are 0.2126, 0.7152 and 0.0722 divided by 256, the weights
        // luminanceOf uses, and 0.001953125 is 0.5 / 256. Each colour row thus takes the input's
        // weighted luminance times the tint channel, plus half the background channel times the
        // fourth input.
        matrix.values[row * 5 + 0] = tints[row] * 0.00083046875f;
        matrix.values[row * 5 + 1] = tints[row] * 0.00279375f;
        matrix.values[row * 5 + 2] = tints[row] * 0.00028203125f;
        matrix.values[row * 5 + 3] = backgrounds[row] * 0.001953125f;
    }
    // Index 18 is the fourth row's fourth column, so the fourth input passes to the fourth output
    // unchanged; the fifth column stays 0.
    matrix.values[18] = 1;
    return matrix;
}

} // namespace vld
