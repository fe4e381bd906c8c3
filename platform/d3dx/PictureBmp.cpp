// BMP through SDL2's reader. SDL allocates the whole surface from the header before it reads a
// pixel, so the header is checked here first: the size must fit the limits and, for uncompressed
// pictures, the pixel rows must fit inside the bytes we were given.
#include "d3dx/Picture.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace d3dx {

namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint16_t ReadU16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t BiRgb = 0, BiBitfields = 3, BiAlphaBitfields = 6;

struct BmpLayout {
    PictureHeader Header;
    std::uint32_t PixelOffset = 0;
    std::uint32_t BitsPerPixel = 0;
    std::uint32_t Compression = BiRgb;
};

HRESULT ReadLayout(const std::uint8_t* data, std::size_t size, BmpLayout& layout) {
    if (size < FileHeaderSize + 12) return D3DXERR_INVALIDDATA;
    layout.PixelOffset = ReadU32(data + 10);
    const std::uint32_t infoSize = ReadU32(data + 14);
    std::int64_t width = 0, height = 0;
    if (infoSize == 12) { // OS/2 core header: 16-bit sizes
        width = ReadU16(data + 18);
        height = ReadU16(data + 20);
        layout.BitsPerPixel = ReadU16(data + 24);
    } else {
        if (infoSize < 40 || size < FileHeaderSize + 40) return D3DXERR_INVALIDDATA;
        width = static_cast<std::int32_t>(ReadU32(data + 18));
        height = static_cast<std::int32_t>(ReadU32(data + 22)); // negative: rows stored top-down
        layout.BitsPerPixel = ReadU16(data + 28);
        layout.Compression = ReadU32(data + 30);
    }
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return D3DXERR_INVALIDDATA;
    switch (layout.BitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return D3DXERR_INVALIDDATA;
    }
    if (layout.PixelOffset >= size) return D3DXERR_INVALIDDATA;
    layout.Header.Width = static_cast<UINT>(width);
    layout.Header.Height = static_cast<UINT>(height);
    layout.Header.FileFormat = PictureFileFormat::Bmp;
    layout.Header.HasAlpha = layout.BitsPerPixel == 32 && layout.Compression != BiRgb;
    return D3D_OK;
}

// Uncompressed rows are padded to 4 bytes; all of them must be present.
bool RowsFitData(const BmpLayout& layout, std::size_t size) {
    if (layout.Compression != BiRgb && layout.Compression != BiBitfields &&
        layout.Compression != BiAlphaBitfields)
        return true; // run-length data has no fixed size; SDL stops at its end
    const std::uint64_t stride = (std::uint64_t(layout.Header.Width) * layout.BitsPerPixel + 31) / 32 * 4;
    return std::uint64_t(layout.PixelOffset) + stride * layout.Header.Height <= size;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

} // namespace

HRESULT ReadBmpHeader(const std::uint8_t* data, std::size_t size, PictureHeader& header) {
    BmpLayout layout;
    if (HRESULT result = ReadLayout(data, size, layout); FAILED(result)) return result;
    if (!RowsFitData(layout, size)) return D3DXERR_INVALIDDATA;
    header = layout.Header;
    return D3D_OK;
}

HRESULT DecodeBmp(const std::uint8_t* data, std::size_t size, const PictureLimits& limits, Picture& picture) {
    BmpLayout layout;
    if (HRESULT result = ReadLayout(data, size, layout); FAILED(result)) return result;
    if (!FitsLimits(layout.Header, limits) || !RowsFitData(layout, size)) return D3DXERR_INVALIDDATA;

    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(std::min<std::size_t>(size, 0x7FFFFFFF)));
    if (!stream) return E_OUTOFMEMORY;
    SurfacePtr loaded(SDL_LoadBMP_RW(stream, 1));
    if (!loaded) return D3DXERR_INVALIDDATA;
    const bool sourceHasAlpha = loaded->format->Amask != 0;
    if (UINT(loaded->w) != layout.Header.Width || UINT(loaded->h) != layout.Header.Height)
        return D3DXERR_INVALIDDATA;

    picture.Header = layout.Header;
    picture.Header.HasAlpha = sourceHasAlpha;
    picture.Pixels.resize(std::size_t(loaded->w) * loaded->h);
    // Straight into the picture: direct-colour surfaces convert in one pass; palette pictures,
    // which SDL converts only surface to surface, go through an ARGB surface first.
    if (SDL_LockSurface(loaded.get()) != 0) return E_FAIL;
    const int converted =
        SDL_ISPIXELFORMAT_INDEXED(loaded->format->format)
            ? -1
            : SDL_ConvertPixels(loaded->w, loaded->h, loaded->format->format, loaded->pixels, loaded->pitch,
                                SDL_PIXELFORMAT_ARGB8888, picture.Pixels.data(), loaded->w * 4);
    SDL_UnlockSurface(loaded.get());
    if (converted != 0) {
        SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        if (!argb) return E_OUTOFMEMORY;
        if (SDL_LockSurface(argb.get()) != 0) return E_FAIL;
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(argb->pixels) + std::size_t(y) * argb->pitch;
            std::memcpy(&picture.Pixels[std::size_t(y) * argb->w], row, std::size_t(argb->w) * 4);
        }
        SDL_UnlockSurface(argb.get());
    }
    if (!sourceHasAlpha)
        for (auto& texel : picture.Pixels)
            texel |= 0xFF000000u;
    return D3D_OK;
}

} // namespace d3dx
