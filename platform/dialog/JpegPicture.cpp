/*
 * Decodes a JPEG held in memory to top-down RGB with libjpeg. Every fatal libjpeg error becomes a
 * longjmp back into DecodeJpeg, which then frees the decompressor and returns an empty picture.
 */
#include "dialog/JpegPicture.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace forms {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: jump back out.
struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

// The cast works because Base is the first member of ErrorManager, so info->err points at the
// whole struct.
void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->Jump, 1); }
// Drops warnings and trace messages instead of printing them.
void Quiet(j_common_ptr, int) {}

constexpr unsigned MaxSide = 8192;

} // namespace

TRgbPicture DecodeJpeg(const std::vector<std::uint8_t>& Bytes) {
    TRgbPicture picture;
    if (Bytes.size() < 4) return picture;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = OnError;
    errors.Base.emit_message = Quiet;
    // Nothing with a destructor lives between setjmp and the decoding calls.
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&info);
        return TRgbPicture{};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, Bytes.data(), static_cast<unsigned long>(Bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Sides above MaxSide are refused before any pixel memory is allocated.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > MaxSide ||
        info.image_height > MaxSide) {
        jpeg_destroy_decompress(&info);
        return TRgbPicture{};
    }
    // Asking for RGB makes libjpeg expand greyscale to three bytes per pixel, matching the buffer
    // size below.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.Width = static_cast<int>(info.output_width);
    picture.Height = static_cast<int>(info.output_height);
    picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * picture.Height * 3);
    while (info.output_scanline < info.output_height) {
        // Row offset example: scanline 5 of a 100-wide picture starts at 5×100×3 = 1500.
        JSAMPROW row = picture.Pixels.data() + static_cast<std::size_t>(info.output_scanline) * picture.Width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

} // namespace forms
