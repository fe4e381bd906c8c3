// BMP in a page: the header checked as natively (BmpHeader.h), the pixels from the bridge.
#include "PictureBridge.h"
#include "d3dx/BmpHeader.h"

namespace d3dx {

HRESULT DecodeBmp(const std::uint8_t* data, std::size_t size, const PictureLimits& limits, Picture& picture) {
    BmpLayout layout;
    if (HRESULT result = ReadBmpLayout(data, size, layout); FAILED(result)) return result;
    if (!FitsLimits(layout.Header, limits) || !BmpRowsFitData(layout, size)) return D3DXERR_INVALIDDATA;
    // The native reader gives every 32-bit picture an alpha channel (one that is zero throughout
    // reads as opaque); the others have none.
    PictureHeader header = layout.Header;
    header.HasAlpha = layout.BitsPerPixel == 32;
    return DecodeThroughBridge(data, size, header, picture);
}

} // namespace d3dx
