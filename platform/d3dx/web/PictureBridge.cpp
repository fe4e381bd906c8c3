#include "PictureBridge.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace {

// The JavaScript below is not C++.
// clang-format off
// Returns the texels (malloc'ed, width × height D3DCOLORs: B, G, R, A bytes) and writes the size,
// or returns 0 when the bridge refuses the picture. The file's bytes are copied out of the heap
// before anything is allocated there (growth detaches views).
EM_JS(std::uint32_t*, quen_decode_picture,
      (const std::uint8_t* bytes, std::size_t size, std::uint32_t* size_out), {
          const file = HEAPU8.slice(bytes, bytes + size);
          let picture;
          try {
              picture = globalThis.QuenBridge.decodePicture(file, {maxWidth : 16384, maxHeight : 16384});
          } catch (error) {
              return 0;
          }
          const count = picture.width * picture.height;
          if (!(count > 0) || picture.rgba.length !== count * 4) return 0;
          const at = _malloc(count * 4);
          if (!at) return 0;
          const rgba = picture.rgba;
          const texels = HEAPU8.subarray(at, at + count * 4);
          for (let i = 0; i < count * 4; i += 4) {
              texels[i] = rgba[i + 2];
              texels[i + 1] = rgba[i + 1];
              texels[i + 2] = rgba[i];
              texels[i + 3] = rgba[i + 3];
          }
          HEAPU32[size_out >> 2] = picture.width;
          HEAPU32[(size_out >> 2) + 1] = picture.height;
          return at;
      });
// clang-format on

} // namespace

namespace d3dx {

HRESULT DecodeThroughBridge(const std::uint8_t* data, std::size_t size, const PictureHeader& header,
                            Picture& picture) {
    std::uint32_t decodedSize[2] = {};
    const std::unique_ptr<std::uint32_t, decltype(&std::free)> texels(
        quen_decode_picture(data, size, decodedSize), &std::free);
    if (!texels || decodedSize[0] != header.Width || decodedSize[1] != header.Height)
        return D3DXERR_INVALIDDATA;
    picture.Header = header;
    picture.Pixels.assign(texels.get(), texels.get() + std::size_t(header.Width) * header.Height);
    // A picture without alpha is opaque, as each native reader gives it.
    if (!header.HasAlpha)
        for (auto& texel : picture.Pixels)
            texel |= 0xFF000000u;
    return D3D_OK;
}

// Decoding is done on the thread that asks for it: a page has no threads to prepare or end.
bool PrepareDecoderThreads() { return false; }
void EndDecoderThread() {}

} // namespace d3dx
