// BMP through SDL2's reader. SDL allocates the whole surface from the header before it reads a
// pixel, so the header (BmpHeader.h) is checked first.
#include "d3dx/BmpHeader.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace d3dx {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

} // namespace

HRESULT DecodeBmp(const std::uint8_t* data, std::size_t size, const PictureLimits& limits, Picture& picture) {
    BmpLayout layout;
    if (HRESULT result = ReadBmpLayout(data, size, layout); FAILED(result)) return result;
    if (!FitsLimits(layout.Header, limits) || !BmpRowsFitData(layout, size)) return D3DXERR_INVALIDDATA;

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

// SDL fills its function table and its error slot at their first use, under a lock its readers
// do not take: that happens here, on the loading thread, before any decoder calls SDL.
bool PrepareDecoderThreads() {
    static const bool SdlReady = [] {
        SDL_ClearError();
        return true;
    }();
    return SdlReady;
}

// SDL keeps its error slot per thread; a thread it did not create gives it back here.
void EndDecoderThread() {
    SDL_TLSCleanup();
}

} // namespace d3dx
