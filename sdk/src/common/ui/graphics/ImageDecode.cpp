// Image::decode: PNG through libpng's simplified reader, JPEG through
// libjpeg-turbo, WebP through libwebp, each into premultiplied ARGB32.

#include "common/ui/graphics/Image.h"

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstring>
#include <limits>
#include <vector>

namespace vld {
namespace {

// Pictures are shipped with the program; anything larger than this is not one of ours.
constexpr int maxSide = 16384;

// True when the buffer holds at least length bytes and begins with the signature; the size check
// keeps memcmp inside short buffers.
bool startsWith(const unsigned char* data, std::size_t size, const char* signature, std::size_t length)
{
    return size >= length && std::memcmp(data, signature, length) == 0;
}

// ARGB32 in memory is B, G, R, A on little-endian machines, which is what the decoders write.
void premultiply(unsigned char* pixels, int width, int height, int stride)
{
    // Scales each colour byte by alpha / 255 with rounding: a byte of 200 under alpha 128 becomes
    // (25600 + 127) / 255 = 100. Opaque pixels would come out unchanged and are skipped; the alpha
    // byte is left as it is.
    for (int y = 0; y < height; ++y) {
        unsigned char* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned alpha = p[3];
            if (alpha == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>((p[c] * alpha + 127) / 255);
        }
    }
}

Image decodePng(const unsigned char* data, std::size_t size)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    // The begin call reads only the header, which fills width and height before any pixel memory
    // is allocated.
    if (!png_image_begin_read_from_memory(&png, data, size))
        return {};
    if (png.width == 0 || png.height == 0 || png.width > maxSide || png.height > maxSide) {
        png_image_free(&png);
        return {};
    }
    // BGRA matches the ARGB32 byte order on little-endian machines; the reader writes straight
    // into the image rows at the image stride, unpremultiplied, hence the premultiply that
    // follows.
    png.format = PNG_FORMAT_BGRA;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    unsigned char* pixels = reinterpret_cast<unsigned char*>(image.pixels());
    if (!png_image_finish_read(&png, nullptr, pixels, image.strideBytes(), nullptr)) {
        png_image_free(&png);
        return {};
    }
    premultiply(pixels, image.width(), image.height(), image.strideBytes());
    image.markDirty();
    return image;
}

// The jpeg_error_mgr comes first, so the err pointer libjpeg hands to error_exit can be cast back
// to this struct to reach the jump buffer.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

struct JpegPixels {
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;
};

// The jump of libjpeg's error exit lands here; everything it may skip lives in the caller's frame.
bool readJpeg(const unsigned char* data, std::size_t size, JpegPixels& out)
{
    jpeg_decompress_struct info {};
    JpegErrorManager errors {};
    info.err = jpeg_std_error(&errors.base);
    // libjpeg's default error_exit ends the process; this one jumps back to the setjmp below, and
    // output_message is silenced so that warnings print nothing.
    errors.base.error_exit
        = [](j_common_ptr common) { std::longjmp(reinterpret_cast<JpegErrorManager*>(common->err)->jump, 1); };
    errors.base.output_message = [](j_common_ptr) {};
    // setjmp returns nonzero only after an error jumped back, and the decode then fails. It is
    // armed before jpeg_create_decompress so that errors from every later call land here.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > maxSide || info.image_height > maxSide) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // JCS_EXT_BGRA, a libjpeg-turbo extension, writes four bytes per pixel with alpha 255, so JPEG
    // output needs no premultiplying.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.bytes.resize(static_cast<std::size_t>(out.width) * 4 * static_cast<std::size_t>(out.height));
    // Rows are read one scanline at a time into their packed offset; in a 100-pixel-wide image row
    // 3 starts at byte 1200.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.bytes.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

Image decodeJpeg(const unsigned char* data, std::size_t size)
{
    JpegPixels pixels;
    if (!readJpeg(data, size, pixels))
        return {};
    Image image(pixels.width, pixels.height);
    unsigned char* target = reinterpret_cast<unsigned char*>(image.pixels());
    // Rows are copied one by one because the cairo stride can be wider than width × 4.
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * 4;
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(target + static_cast<std::ptrdiff_t>(y) * image.strideBytes(),
            pixels.bytes.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    image.markDirty();
    return image;
}

Image decodeWebp(const unsigned char* data, std::size_t size)
{
    int width = 0;
    int height = 0;
    // WebPGetInfo reads only the header, so the size limits are checked before any pixels are
    // allocated.
    if (!WebPGetInfo(data, size, &width, &height) || width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return {};
    Image image(width, height);
    unsigned char* pixels = reinterpret_cast<unsigned char*>(image.pixels());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return {};
    // MODE_bgrA writes premultiplied B, G, R, A.
    config.output.colorspace = MODE_bgrA;
    // With external memory the decoder writes straight into the image's rows at its stride,
    // already premultiplied.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = image.strideBytes();
    config.output.u.RGBA.size = static_cast<std::size_t>(image.strideBytes()) * static_cast<std::size_t>(height);
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return {};
    image.markDirty();
    return image;
}

} // namespace

Image Image::decode(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Formats are told apart by their leading bytes only; anything unrecognised yields a null
    // image.
    if (startsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8))
        return decodePng(bytes, size);
    if (startsWith(bytes, size, "\xff\xd8\xff", 3))
        return decodeJpeg(bytes, size);
    // A WebP file is a RIFF container whose form type sits at offset 8, after a four-byte size,
    // hence the 12-byte minimum.
    if (size >= 12 && startsWith(bytes, size, "RIFF", 4) && std::memcmp(bytes + 8, "WEBP", 4) == 0)
        return decodeWebp(bytes, size);
    return {};
}

} // namespace vld
