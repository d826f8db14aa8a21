#pragma once
// A raster of premultiplied ARGB32 pixels. Copies share the same pixels.

#include "common/system/Result.h"
#include "common/ui/graphics/Color.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace vld {

// How pixels are sampled when an image is drawn scaled.
enum class ImageFilter { nearest, linear };

class Image {
public:
    // An image without pixels.
    Image() = default;
    // A new image of the given size, fully transparent; null when it cannot be allocated.
    Image(int width, int height);
    // Takes over one reference to a cairo image surface of ARGB32 pixels (one
    // a window system shares with its display, say); a null image when the
    // surface is missing, in an error state or of another kind.
    static Image adopt(cairo_surface_t* surface);
    Image(const Image& other);
    Image& operator=(const Image& other);
    ~Image();

    static Result<Image> readPng(const boost::filesystem::path& path);
    // Decodes PNG, JPEG or WebP bytes (told apart by their signatures); a null image when they are none of these.
    static Image decode(const void* data, std::size_t size);
    Result<> writePng(const boost::filesystem::path& path) const;

    bool isNull() const { return surface == nullptr; }
    int width() const;
    int height() const;
    int strideBytes() const;
    // The premultiplied pixel at (x, y) as ARGB.
    Color pixel(int x, int y) const;
    // A new image with the same pixels.
    Image copy() const;

    // Direct pixel access: call markDirty after writing through it.
    std::uint32_t* pixels();
    void markDirty();

    cairo_surface_t* cairoSurface() const { return surface; }

    // The same pixels, not equal pixels.
    friend bool operator==(const Image& a, const Image& b) { return a.surface == b.surface; }

private:
    explicit Image(cairo_surface_t* adopted);

    cairo_surface_t* surface = nullptr;
};

} // namespace vld
