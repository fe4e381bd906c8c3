// JPEG through libjpeg. libjpeg reports fatal errors through error_exit, which must not return:
// ours jumps back to the setjmp in the one function that drives the decoder. Nothing with a
// destructor lives in the frames the jump crosses (they are libjpeg's own C frames), and the
// decoder is destroyed on every path. Warnings (corrupt or truncated data that libjpeg would
// quietly patch over) count as failures: a damaged picture is refused, not shown half grey.
#include "d3dx/Picture.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>

namespace d3dx {

namespace {

struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

[[noreturn]] void OnFatalError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->Jump, 1);
}

// Level -1 is a warning about the data; higher levels are trace messages.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) ++info->err->num_warnings;
}
void OnOutput(j_common_ptr) {}

// Four-ink pictures (CMYK, and YCCK, which libjpeg turns back into CMYK) come out as C, M, Y, K
// bytes. Files with Adobe's marker, which is nearly all of them, store the inks inverted: 255 is
// no ink. The conversion to light is the plain one, (1 - C) × (1 - K) for red and so on.
bool HasInks(const jpeg_decompress_struct& info) {
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

void InksToArgb(std::uint32_t* row, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x) {
        const auto* inks = reinterpret_cast<const std::uint8_t*>(row + x);
        const std::uint8_t flip = inverted ? 0 : 0xFF;
        const unsigned c = inks[0] ^ flip, m = inks[1] ^ flip, y = inks[2] ^ flip, k = inks[3] ^ flip;
        const auto light = [k](unsigned ink) { return (ink * k + 127) / 255; }; // rounded
        row[x] = 0xFF000000u | light(c) << 16 | light(m) << 8 | light(y);
    }
}

// Decodes into pixels (when given) after checking the header against the limits. Returns
// D3DXERR_INVALIDDATA on any libjpeg error or warning.
HRESULT RunDecoder(const std::uint8_t* data, std::size_t size, const PictureLimits& limits,
                   PictureHeader& header, std::vector<std::uint32_t>* pixels) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = OnFatalError;
    errors.Base.emit_message = OnMessage;
    errors.Base.output_message = OnOutput;
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&info);
        return D3DXERR_INVALIDDATA;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return D3DXERR_INVALIDDATA;
    }
    header.Width = info.image_width;
    header.Height = info.image_height;
    header.FileFormat = PictureFileFormat::Jpeg;
    header.HasAlpha = false;
    if (!pixels || !FitsLimits(header, limits) || errors.Base.num_warnings != 0) {
        const bool ok = errors.Base.num_warnings == 0 && (!pixels || FitsLimits(header, limits));
        jpeg_destroy_decompress(&info);
        return ok ? D3D_OK : D3DXERR_INVALIDDATA;
    }

    // Blue, green, red, alpha bytes are a D3DCOLOR in memory on a little-endian machine. libjpeg
    // gives inks only as inks; they are turned into light row by row, in place.
    const bool inks = HasInks(info);
    info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (info.output_width != header.Width || info.output_height != header.Height ||
        info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return D3DXERR_INVALIDDATA;
    }
    pixels->resize(std::size_t(header.Width) * header.Height);
    while (info.output_scanline < info.output_height) {
        std::uint32_t* texels = pixels->data() + std::size_t(info.output_scanline) * header.Width;
        JSAMPROW row = reinterpret_cast<JSAMPROW>(texels);
        if (jpeg_read_scanlines(&info, &row, 1) == 1 && inks)
            InksToArgb(texels, header.Width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    const bool clean = errors.Base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean ? D3D_OK : D3DXERR_INVALIDDATA;
}

} // namespace

HRESULT ReadJpegHeader(const std::uint8_t* data, std::size_t size, PictureHeader& header) {
    return RunDecoder(data, size, PictureLimits{}, header, nullptr);
}

HRESULT DecodeJpeg(const std::uint8_t* data, std::size_t size, const PictureLimits& limits,
                   Picture& picture) {
    // The vector lives outside the frame that holds the setjmp, so a jump never skips its destructor.
    std::vector<std::uint32_t> pixels;
    PictureHeader header;
    const HRESULT result = RunDecoder(data, size, limits, header, &pixels);
    if (FAILED(result)) return result;
    picture.Header = header;
    picture.Pixels = std::move(pixels);
    return D3D_OK;
}

} // namespace d3dx
