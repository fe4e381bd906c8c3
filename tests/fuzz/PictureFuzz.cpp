// Fuzz target: the picture decoders behind the D3DX texture loaders (BMP, JPEG, PNG, recognised
// from the bytes) over arbitrary file bytes. Whatever the bytes, a decode either fails or hands
// out exactly Width × Height texels within the limits, agreeing with the header reader on format
// and size, all opaque unless the picture carries alpha; the colour key then leaves no texel
// equal to the key.
#include <cstdint>
#include <cstdlib>

#include "d3dx/Picture.h"

namespace {

void Check(bool Holds) {
    if (!Holds) std::abort();
}

// Small limits keep a run's memory low; the checks against them are the same at any size.
constexpr d3dx::PictureLimits Limits{1024, 1024};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    d3dx::PictureHeader Header;
    const HRESULT HeaderResult = d3dx::ReadPictureHeader(Data, Size, Limits, Header);

    d3dx::Picture Picture;
    if (FAILED(d3dx::DecodePicture(Data, Size, Limits, Picture))) {
        Check(Picture.Pixels.empty());
        return 0;
    }
    const d3dx::PictureHeader& Decoded = Picture.Header;
    Check(SUCCEEDED(HeaderResult));
    Check(Decoded.Width == Header.Width && Decoded.Height == Header.Height);
    // Whether the picture carries alpha is not compared: for a 32-bit BMP the header reader can
    // only guess from the compression, while the decoder knows the masks.
    Check(Decoded.FileFormat == Header.FileFormat);
    Check(d3dx::FitsLimits(Decoded, Limits));
    Check(Picture.Pixels.size() == std::size_t{Decoded.Width} * Decoded.Height);
    if (!Decoded.HasAlpha)
        for (const std::uint32_t Texel : Picture.Pixels)
            Check((Texel >> 24) == 0xFF);

    // The crows' and dust pictures' key: opaque white becomes transparent black.
    d3dx::ApplyColorKey(Picture, 0xFFFFFFFF);
    for (const std::uint32_t Texel : Picture.Pixels)
        Check(Texel != 0xFFFFFFFF);
    return 0;
}
