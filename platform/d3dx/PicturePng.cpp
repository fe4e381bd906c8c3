// PNG through libpng's simplified reading interface, which handles its own error recovery and
// gives straight (not premultiplied) 8-bit BGRA: a D3DCOLOR in memory on a little-endian machine.
#include "d3dx/Picture.h"

#include <png.h>

namespace d3dx {

namespace {

// Owns the png_image for one read. The version must be set before any libpng call, and the
// destructor calls png_image_free on every return path, including a failed begin. Copying is
// deleted so the image is never freed twice.
struct ImageReader {
    png_image Image{};
    ImageReader() { Image.version = PNG_IMAGE_VERSION; }
    ~ImageReader() { png_image_free(&Image); }
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;
};

// Reads only the PNG header. The size, and whether the stored format has an alpha channel, fill
// the header.
HRESULT Begin(ImageReader& reader, const std::uint8_t* data, std::size_t size, PictureHeader& header) {
    if (!png_image_begin_read_from_memory(&reader.Image, data, size)) return D3DXERR_INVALIDDATA;
    header.Width = reader.Image.width;
    header.Height = reader.Image.height;
    header.FileFormat = PictureFileFormat::Png;
    header.HasAlpha = (reader.Image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    return D3D_OK;
}

} // namespace

HRESULT ReadPngHeader(const std::uint8_t* data, std::size_t size, PictureHeader& header) {
    ImageReader reader;
    return Begin(reader, data, size, header);
}

HRESULT DecodePng(const std::uint8_t* data, std::size_t size, const PictureLimits& limits, Picture& picture) {
    ImageReader reader;
    PictureHeader header;
    if (HRESULT result = Begin(reader, data, size, header); FAILED(result)) return result;
    if (!FitsLimits(header, limits)) return D3DXERR_INVALIDDATA;
    // Changing the format after the header is read makes finish_read convert to 8-bit BGRA. That
    // gives 4 bytes per pixel, so the row stride is Width × 4 and each row fills Width elements of
    // the vector.
    reader.Image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(std::size_t(header.Width) * header.Height);
    if (!png_image_finish_read(&reader.Image, nullptr, pixels.data(),
                               static_cast<png_int_32>(header.Width * 4), nullptr))
        return D3DXERR_INVALIDDATA;
    picture.Header = header;
    picture.Pixels = std::move(pixels);
    return D3D_OK;
}

} // namespace d3dx
