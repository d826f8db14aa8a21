/*
 * Builds the text-style presets as function-local statics, each made on first call from a copy of
 * the standard preset with its own size, base line, cap line and line height.
 */
#include "common/ui/TextStyles.h"

#include "common/ui/StyleKeys.h"

namespace vld {
namespace {

// Arguments run size, base line, cap line, line height; small, for example, is 9, 10, 3 and 12.
void setLines(StyleCollection& style, float size, float baseLine, float capLine, float lineHeight)
{
    style.set<styles::TextSize>(size);
    style.set<styles::TextBaseLine>(baseLine);
    style.set<styles::TextCapLine>(capLine);
    style.set<styles::TextLineHeight>(lineHeight);
}

StyleCollection basedOn(const StyleCollection& base, float size, float baseLine, float capLine, float lineHeight)
{
    StyleCollection style;
    // Copies every key of base, so the typeface and weight carry over before the metrics are
    // replaced.
    style.merge(base);
    setLines(style, size, baseLine, capLine, lineHeight);
    return style;
}

StyleCollection makeStandard()
{
    StyleCollection base;
    base.set<styles::TextTypeFace>(L"Sans");
    base.set<styles::TextWeight>(1);
    return basedOn(base, 12, 12, 4, 15);
}

} // namespace

const StyleCollection& standardTextStyle()
{
    static const StyleCollection style = makeStandard();
    return style;
}

const StyleCollection& tinyTextStyle()
{
    // Calling standardTextStyle here builds the standard preset first if it is not built yet.
    static const StyleCollection style = basedOn(standardTextStyle(), 7, 7, 2, 9);
    return style;
}

const StyleCollection& smallTextStyle()
{
    static const StyleCollection style = basedOn(standardTextStyle(), 9, 10, 3, 12);
    return style;
}

const StyleCollection& compactTextStyle()
{
    static const StyleCollection style = basedOn(standardTextStyle(), 11, 11, 4, 13);
    return style;
}

const StyleCollection& mediumTextStyle()
{
    static const StyleCollection style = basedOn(standardTextStyle(), 15, 16, 5, 20);
    return style;
}

const StyleCollection& largeTextStyle()
{
    static const StyleCollection style = basedOn(standardTextStyle(), 19, 19, 5, 23);
    return style;
}

const StyleCollection& hugeTextStyle()
{
    static const StyleCollection style = basedOn(standardTextStyle(), 22, 22, 6, 27);
    return style;
}

const StyleCollection& monospaceTextStyle()
{
    // Built from nothing rather than from the standard preset, so it holds only the metrics and
    // the typeface.
    static const StyleCollection style = [] {
        StyleCollection created;
        setLines(created, 12, 11, 4, 13);
        created.set<styles::TextTypeFace>(L"Lucida Console");
        return created;
    }();
    return style;
}

} // namespace vld
