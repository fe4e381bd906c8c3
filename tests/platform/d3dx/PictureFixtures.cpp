/*
 * Builds small test pictures in memory: a deterministic opaque pattern, and encoders that write it
 * as 24-bit BMP, PNG, RGB JPEG or four-ink JPEG. The BMP writer assembles headers and rows by
 * hand. The others drive libpng's simplified API and libjpeg's memory destination. Pixels come in
 * as 0xAARRGGBB with row 0 at the top, and each encoder reorders the bytes into the channel order
 * its format stores.
 */
#include "PictureFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>

namespace fixtures {

// Red comes from x, green from y and blue from x × y, each masked to 8 bits, so neighbouring
// texels differ. Example: x 1, y 0 gives red 48, green 7, blue 101, that is 0xFF300765.
Pixels Pattern(int width, int height) {
    Pixels pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * width + x] = 0xFF000000u | (std::uint32_t((x * 37 + 11) & 0xFF) << 16) |
                                                 (std::uint32_t((y * 53 + 7) & 0xFF) << 8) |
                                                 std::uint32_t((x * y * 13 + 101) & 0xFF);
    return pixels;
}

namespace {
// Writes little-endian, as BMP headers require; Put32 writes the low half first.
void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

// Pixel data starts at byte 54: a 14-byte file header ('BM', size, reserved, offset) followed by
// the 40-byte info header. Rows are padded to a multiple of 4 bytes, so width 5 gives 15 bytes
// padded to a 16-byte stride.
Bytes EncodeBmp24(int width, int height, const Pixels& pixels) {
    const int stride = (width * 3 + 3) / 4 * 4;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + stride * height);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, std::uint32_t(width));
    // A positive height marks the rows as stored bottom-up, so the loop below writes the last row
    // first.
    Put32(out, std::uint32_t(height)); // bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, std::uint32_t(stride * height));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * width + x];
            // Each texel is stored as blue, green, red (the low byte first); alpha is dropped.
            out.push_back(std::uint8_t(p));
            out.push_back(std::uint8_t(p >> 8));
            out.push_back(std::uint8_t(p >> 16));
        }
        for (int pad = width * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

// The pixels are repacked as R, G, B and, when alpha is asked for, A. The repacked buffer is
// contiguous, which is why 0 is passed as the row stride.
Bytes EncodePng(int width, int height, const Pixels& pixels, bool alpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    Bytes rgba;
    for (std::uint32_t p : pixels) {
        rgba.push_back(std::uint8_t(p >> 16));
        rgba.push_back(std::uint8_t(p >> 8));
        rgba.push_back(std::uint8_t(p));
        if (alpha) rgba.push_back(std::uint8_t(p >> 24));
    }
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // A first call with no buffer only reports the size the encoded image needs.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    // A failed encode aborts, so a test never runs on an empty or partial fixture.
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) std::abort();
    // The second write can come out shorter than the first estimate; resizing keeps only the bytes
    // written.
    out.resize(size);
    return out;
}

Bytes EncodeJpeg(int width, int height, const Pixels& pixels, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // With libjpeg's standard error manager, an encoding error ends the process instead of
    // returning.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output with malloc and grows it as needed. The bytes are copied
    // into the vector below, and the buffer is then freed with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One RGB row is reused for every scanline and filled from the texel's red, green and blue
    // bytes; alpha is dropped.
    Bytes row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * width + x];
            row[std::size_t(x) * 3] = std::uint8_t(p >> 16);
            row[std::size_t(x) * 3 + 1] = std::uint8_t(p >> 8);
            row[std::size_t(x) * 3 + 2] = std::uint8_t(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The inks are taken as stored, four bytes per texel; the buffer must hold width × height × 4
// bytes. ycck chooses YCCK as the stored colour space. A YCCK file always gets the Adobe marker,
// whatever adobeMarker says.
Bytes EncodeJpegInks(int width, int height, const Bytes& inks, bool ycck, bool adobeMarker) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
    info.write_Adobe_marker = adobeMarker || ycck ? TRUE : FALSE;
    // Quality 100 keeps the stored inks as close as libjpeg allows, so the tests can hold decoded
    // colours to tight bounds.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
        // Rows point straight into the caller's buffer, width × 4 bytes apart. The const_cast only
        // matches libjpeg's non-const row type.
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(inks.data() + std::size_t(y) * width * 4)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace fixtures
