// Picture files decoded by the page's bridge (QuenBridge.decodePicture), after the C++ side has
// read and checked the header as natively.
#pragma once

#include "d3dx/Picture.h"

namespace d3dx {

// Decodes a picture whose header has been read and found within the limits; the decoded size
// must be the header's; a header without alpha makes every texel opaque. Fails with D3DXERR_INVALIDDATA
// whatever the bridge's reason.
HRESULT DecodeThroughBridge(const std::uint8_t* data, std::size_t size, const PictureHeader& header,
                            Picture& picture);

} // namespace d3dx
