// JPEG through libjpeg. libjpeg reports fatal errors through error_exit, which must not return:
// ours jumps back to the setjmp in the one function that drives the decoder. Nothing with a
// destructor lives in the frames the jump crosses (they are libjpeg's own C frames), and the
// decoder is destroyed on every path. Warnings (corrupt or truncated data that libjpeg would
// quietly patch over) count as failures: a damaged picture is refused, not shown half grey.
#include "d3dx/Picture.h"

#include <csetjmp>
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

enum class Stage { Header, Pixels };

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

    // Blue, green, red, alpha bytes are a D3DCOLOR in memory on a little-endian machine.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (info.output_width != header.Width || info.output_height != header.Height ||
        info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return D3DXERR_INVALIDDATA;
    }
    pixels->resize(std::size_t(header.Width) * header.Height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(pixels->data() + std::size_t(info.output_scanline) * header.Width);
        jpeg_read_scanlines(&info, &row, 1);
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
