/*
 * Compresses top-down RGB rows into an in-memory JPEG with libjpeg, one scanline per call, then
 * copies the library's buffer into a vector and frees it.
 */
#include "JpegWriter.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& Rgb, int Width, int Height, int Quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors); // a failure here is a build failure: the default exit is right
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr; // allocated by libjpeg, freed below
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(Width);
    info.image_height = static_cast<JDIMENSION>(Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE forces baseline quantisation tables, limited to 8-bit values.
    jpeg_set_quality(&info, Quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rgb must hold Width*Height*3 bytes. The const_cast only satisfies libjpeg's non-const
        // row type.
        auto* row = const_cast<JSAMPROW>(&Rgb[static_cast<std::size_t>(info.next_scanline) * Width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}
