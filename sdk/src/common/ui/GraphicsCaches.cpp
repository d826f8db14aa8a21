/*
 * Builds typefaces and decoded images from the program's resources and keeps them in two
 * process-wide NamedCache tables keyed by name. getTypeface turns a family and style into a key
 * through typefaceKey, then picks a resource: a Roboto file chosen by style for "Sans", the family
 * itself when it ends in ".ttf", or else the closest entry of installedFaces through
 * chooseFontStyle, with the default Roboto face last. Results are cached even when null, so each
 * key is resolved once until releaseGraphicsCaches clears both tables.
 */
#include "common/ui/GraphicsCaches.h"

#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"
#include "common/ui/NamedCache.h"
#include "common/ui/Resource.h"

#include <cstdlib>

namespace vld {
namespace {

// The fonts the program carries stand in for the system's installed families.
struct InstalledFace {
    const char* family;
    FontStyle style;
    const wchar_t* resource;
};

// Several rows may share a family; installedTypeface gathers all of them and lets chooseFontStyle
// pick one by weight, width and slant.
const InstalledFace installedFaces[] = {
    { "Roboto", { 400, 5, FontSlant::upright }, L"fonts/Roboto-Regular.ttf" },
    { "Roboto", { 400, 5, FontSlant::italic }, L"fonts/Roboto-Italic.ttf" },
    { "Roboto", { 700, 5, FontSlant::upright }, L"fonts/Roboto-Bold.ttf" },
    { "Roboto", { 700, 5, FontSlant::italic }, L"fonts/Roboto-BoldItalic.ttf" },
    { "DejaVu Sans Mono", { 400, 5, FontSlant::upright }, L"fonts/DejaVuSansMono.ttf" },
    // The monospace face that the screens ask for by its Windows name.
    { "Lucida Console", { 400, 5, FontSlant::upright }, L"fonts/DejaVuSansMono.ttf" },
};

constexpr const wchar_t* defaultFaceResource = L"fonts/Roboto-Regular.ttf";

struct Caches {
    NamedCache<ptr<Typeface>> typefaces;
    NamedCache<Image> images;
};

Caches& caches()
{
    static Caches instance;
    return instance;
}

// Returns null when the resource has no bytes; otherwise the bytes go to Typeface::fromMemory
// together with the resource pointer.
ptr<Typeface> typefaceFromResource(const std::wstring& name)
{
    const ptr<const Resource> resource = Resource::share(name);
    if (resource->data.empty())
        return {};
    return Typeface::fromMemory(resource->data.data(), resource->data.size(), resource);
}

// The two vectors keep each candidate's style and file at the same index, so the index
// chooseFontStyle returns picks the file directly. Example: "Roboto" wanted at 700 italic matches
// four rows, and the bold italic one has distance 0.
ptr<Typeface> installedTypeface(const std::string& family, FontStyle wanted)
{
    std::vector<FontStyle> styles;
    std::vector<const wchar_t*> resources;
    for (const InstalledFace& face : installedFaces) {
        if (family == face.family) {
            styles.push_back(face.style);
            resources.push_back(face.resource);
        }
    }
    const int chosen = chooseFontStyle(styles, wanted);
    if (chosen >= 0)
        return typefaceFromResource(resources[static_cast<std::size_t>(chosen)]);
    // The default family in the normal style: the wanted weight and slant do not apply here.
    return typefaceFromResource(defaultFaceResource);
}

} // namespace

bool initGraphics()
{
    static bool started = false;
    if (started)
        return false;
    started = true;
    return true;
}

void releaseGraphicsCaches()
{
    caches().typefaces.clear();
    caches().images.clear();
}

std::wstring typefaceKey(const std::wstring& family, FontStyle style)
{
    // Example: family "Sans", weight 700, width 5, italic gives "Sans_i_5_700".
    const wchar_t slant = style.slant == FontSlant::italic ? L'i' : style.slant == FontSlant::oblique ? L'o' : L'n';
    return family + L"_" + slant + L"_" + std::to_wstring(style.width) + L"_" + std::to_wstring(style.weight);
}

std::wstring sansFontResource(FontStyle style)
{
    const bool slanted = style.slant != FontSlant::upright;
    // Weights up to 400 take the regular files and heavier ones the bold files; italic and oblique
    // both map to the italic files, so 300 oblique gives fonts/Roboto-Italic.ttf.
    const wchar_t* file = style.weight <= 400 ? (slanted ? L"Roboto-Italic" : L"Roboto-Regular")
                                              : (slanted ? L"Roboto-BoldItalic" : L"Roboto-Bold");
    return std::wstring(L"fonts/") + file + L".ttf";
}

// The slant penalty outweighs any width and weight gap below 10000, so a matching slant wins
// first. Example: wanted 400 upright, candidates 700 upright (distance 300) and 400 italic
// (distance 10000) give index 0. The strict less-than keeps the earlier index on a tie.
int chooseFontStyle(const std::vector<FontStyle>& styles, FontStyle wanted)
{
    int chosen = -1;
    int best = 0;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        const FontStyle& style = styles[i];
        const int distance = std::abs(style.width - wanted.width) + std::abs(style.weight - wanted.weight)
            + (style.slant != wanted.slant ? 10000 : 0);
        if (chosen < 0 || distance < best) {
            chosen = static_cast<int>(i);
            best = distance;
        }
    }
    return chosen;
}

ptr<Typeface> getTypeface(const std::wstring& family, FontStyle style)
{
    const std::wstring key = typefaceKey(family, style);
    // A cached null is returned as found, so a family that resolved to nothing is not looked up
    // again.
    if (ptr<Typeface>* cached = caches().typefaces.find(key))
        return *cached;
    const std::string utf8 = toUtf8(family);
    std::wstring resourceName;
    if (utf8 == "Sans")
        resourceName = sansFontResource(style);
    else if (endsWith(utf8, ".ttf"))
        resourceName = family;
    ptr<Typeface> typeface;
    if (!resourceName.empty())
        typeface = typefaceFromResource(resourceName);
    // A missing "Sans" or ".ttf" resource also falls through to the installed faces and then the
    // default face.
    if (!typeface)
        typeface = installedTypeface(utf8, style);
    return caches().typefaces.add(key, typeface);
}

Image loadImageResource(const std::wstring& name)
{
    if (Image* cached = caches().images.find(name))
        return *cached;
    const Resource& resource = Resource::get(name);
    // A picture that fails to decode is cached as null too: it would fail again.
    return caches().images.add(name, Image::decode(resource.data.data(), resource.data.size()));
}

} // namespace vld
