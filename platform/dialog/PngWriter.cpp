/*
 * Writes an 8-bit RGB or RGBA buffer to a PNG file through libpng's simplified write API.
 */
#include "dialog/PngWriter.h"

#include <png.h>

namespace forms {

bool WritePng(const std::string& Path, const unsigned char* Pixels, int Width, int Height, int Channels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(Width);
    image.height = static_cast<png_uint_32>(Height);
    image.format = Channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The row stride is Width×Channels bytes, for example 640×3 = 1920 for RGB.
    const int ok = png_image_write_to_file(&image, Path.c_str(), 0, Pixels, Width * Channels, nullptr);
    png_image_free(&image);
    return ok != 0;
}

} // namespace forms
