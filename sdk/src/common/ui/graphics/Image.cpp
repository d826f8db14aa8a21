/*
 * Wraps a reference-counted cairo image surface so that each Image holds one reference: copying
 * takes another, assignment and destruction drop one, and a null surface stands for an image
 * without pixels. Loading and adopting hand out only ARGB32 image surfaces, which the pixel
 * accessors rely on. Writers get the pixels through pixels(), which flushes pending cairo drawing,
 * and must call markDirty() afterwards so that cairo rereads them.
 */
#include "common/ui/graphics/Image.h"

#include "common/system/Utf8.h"

#include <cairo.h>

#include <cstring>

namespace vld {
namespace {

std::wstring fromCairoStatus(cairo_status_t status)
{
    return fromUtf8(cairo_status_to_string(status));
}

} // namespace

Image::Image(int width, int height)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
{
    // Cairo answers a size it cannot hold with a surface in an error state, whose pixels are no memory.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
}

Image::Image(cairo_surface_t* adopted)
    : surface(adopted)
{
}

Image Image::adopt(cairo_surface_t* surface)
{
    if (!surface)
        return Image();
    // Pixel access and every drawing here take the pixels for ARGB32 in memory.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_destroy(surface);
        return Image();
    }
    return Image(surface);
}

Image::Image(const Image& other)
    : surface(other.surface ? cairo_surface_reference(other.surface) : nullptr)
{
}

Image& Image::operator=(const Image& other)
{
    if (this != &other) {
        // The new reference is taken before the old one is dropped, so assigning an image that
        // shares this surface never frees it in between.
        cairo_surface_t* kept = other.surface ? cairo_surface_reference(other.surface) : nullptr;
        if (surface)
            cairo_surface_destroy(surface);
        surface = kept;
    }
    return *this;
}

Image::~Image()
{
    if (surface)
        cairo_surface_destroy(surface);
}

Result<Image> Image::readPng(const boost::filesystem::path& path)
{
    // Cairo answers a failed load with a surface in an error state rather than null, so the status
    // is read and that surface destroyed.
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.string().c_str());
    const cairo_status_t status = cairo_surface_status(loaded);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(loaded);
        return Error(
            L"Could not read PNG image.", { { L"Path", path.wstring() }, { L"Reason", fromCairoStatus(status) } });
    }
    if (cairo_image_surface_get_format(loaded) == CAIRO_FORMAT_ARGB32)
        return Image(loaded);
    // Opaque PNGs load as RGB24; redraw them so that every image has one format.
    Image converted(cairo_image_surface_get_width(loaded), cairo_image_surface_get_height(loaded));
    // Painting with the default OVER operator onto a transparent ARGB32 surface copies the opaque
    // pixels unchanged, so each pixel gets alpha 255.
    cairo_t* cr = cairo_create(converted.surface);
    cairo_set_source_surface(cr, loaded, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(loaded);
    return converted;
}

Result<> Image::writePng(const boost::filesystem::path& path) const
{
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.string().c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        return Error(
            L"Could not write PNG image.", { { L"Path", path.wstring() }, { L"Reason", fromCairoStatus(status) } });
    return {};
}

int Image::width() const
{
    return surface ? cairo_image_surface_get_width(surface) : 0;
}

int Image::height() const
{
    return surface ? cairo_image_surface_get_height(surface) : 0;
}

int Image::strideBytes() const
{
    return surface ? cairo_image_surface_get_stride(surface) : 0;
}

Color Image::pixel(int x, int y) const
{
    // Flushing makes pending cairo drawing visible in memory before the read. There is no bounds
    // check, so x and y must lie inside the image; for (2, 1) the bytes start at stride + 8.
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * strideBytes();
    Color value;
    std::memcpy(&value, row + x * 4, sizeof value);
    return value;
}

Image Image::copy() const
{
    Image result(width(), height());
    cairo_t* cr = cairo_create(result.surface);
    // SOURCE replaces the transparent target with the source pixels, alpha included, instead of
    // blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return result;
}

std::uint32_t* Image::pixels()
{
    cairo_surface_flush(surface);
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
}

void Image::markDirty()
{
    cairo_surface_mark_dirty(surface);
}

} // namespace vld
