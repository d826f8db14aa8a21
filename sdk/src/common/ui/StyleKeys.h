#pragma once
// The toolkit's style keys. Colour keys without a fixed default start from
// the palette colour of the theme (ThemeColors) at the moment a value is made.

#include "common/ui/MouseCursor.h"
#include "common/ui/graphics/Color.h"
#include "common/ui/graphics/ColorMatrix.h"

#include <cstdint>
#include <string>

namespace vld::styles {

struct TextColor {
    using Value = Color;
    static Value defaultValue() { return 0xffffffff; }
};

struct TextSize {
    using Value = float;
    static Value defaultValue() { return 10; }
};

struct TextLineHeight {
    using Value = float;
    static Value defaultValue() { return 13; }
};

struct TextBaseLine {
    using Value = float;
    static Value defaultValue() { return 10; }
};

struct TextCapLine {
    using Value = float;
    static Value defaultValue() { return 3; }
};

// Extra space between two lines of text, not after the last.
struct TextLeading {
    using Value = float;
    static Value defaultValue() { return 0; }
};

// Links that are not hovered; 0 means the text colour.
struct TextColorLink {
    using Value = Color;
    static Value defaultValue() { return 0; }
};

// Links: 0 always underlined, 1 underlined while hovered, other values never.
struct TextLinkUnderline {
    using Value = std::int32_t;
    static Value defaultValue() { return 0; }
};

// 0 light, 1 normal, 2 bold.
struct TextWeight {
    using Value = std::int32_t;
    static Value defaultValue() { return 1; }
};

struct TextItalic {
    using Value = bool;
    static Value defaultValue() { return false; }
};

struct TextUnderline {
    using Value = bool;
    static Value defaultValue() { return false; }
};

struct TextCase {
    using Value = std::int32_t;
    static Value defaultValue() { return 0; }
};

// A font family name.
struct TextTypeFace {
    using Value = std::wstring;
    static Value defaultValue() { return {}; }
};

struct MouseCursor {
    using Value = vld::MouseCursor;
    static Value defaultValue() { return vld::MouseCursor::arrow; }
};

// Read while a drag payload is current; never set by the toolkit itself.
struct MetaModeMouseCursor {
    using Value = vld::MouseCursor;
    static Value defaultValue() { return vld::MouseCursor::arrow; }
};

struct DisabledColorMatrix {
    using Value = ColorMatrix;
    static Value defaultValue();
};

#define VLD_THEME_COLOR_STYLE(Name)                                                                                    \
    struct Name {                                                                                                      \
        using Value = Color;                                                                                           \
        static Value defaultValue();                                                                                   \
    };

VLD_THEME_COLOR_STYLE(TextColorHover)
VLD_THEME_COLOR_STYLE(ForegroundColor)
VLD_THEME_COLOR_STYLE(WindowBackgroundColor)
VLD_THEME_COLOR_STYLE(PanelBackgroundColor)
VLD_THEME_COLOR_STYLE(ControlBackgroundColor)
VLD_THEME_COLOR_STYLE(MainBackgroundColor)
VLD_THEME_COLOR_STYLE(ActiveColor)
VLD_THEME_COLOR_STYLE(PassiveColor)
VLD_THEME_COLOR_STYLE(HandleColor)
VLD_THEME_COLOR_STYLE(AlertColor)
VLD_THEME_COLOR_STYLE(EncoderColor)
VLD_THEME_COLOR_STYLE(SelectionBackgroundColor)

#undef VLD_THEME_COLOR_STYLE

} // namespace vld::styles
