// Writing 32-bit ARGB texels into the lockable texture formats of the device.
#pragma once

#include "d3d9/d3d9types.h"

#include <cstdint>
#include <vector>

namespace d3dx {

// Bytes per texel, or 0 for a format D3DX cannot write.
int BytesPerTexel(D3DFORMAT format);

// Converts one row of ARGB texels into the format at out (BytesPerTexel(format) × count bytes).
void EncodeRow(D3DFORMAT format, const std::uint32_t* argb, std::size_t count, std::uint8_t* out);

// The next smaller mip level: every texel the average of the 2 × 2 block above it (a side of one
// texel is not halved).
std::vector<std::uint32_t> BoxFilterHalf(const std::vector<std::uint32_t>& pixels, UINT width, UINT height,
                                         UINT& halfWidth, UINT& halfHeight);

// A float colour (each channel clamped to [0, 1]) as a D3DCOLOR, channels rounded to nearest.
std::uint32_t PackColor(float red, float green, float blue, float alpha);

} // namespace d3dx
