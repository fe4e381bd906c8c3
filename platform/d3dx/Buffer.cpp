#include "d3d9/RefCounted.h"
#include "d3dx/d3dx9buffer.h"

#include <memory>
#include <vector>

namespace {

class Buffer final : public d3d9::RefCounted<ID3DXBuffer> {
public:
    explicit Buffer(DWORD size) : Words((std::size_t(size) + 3) / 4, 0), Size(size) {}
    void* GetBufferPointer() override { return Words.data(); }
    DWORD GetBufferSize() override { return Size; }

private:
    // Stored as DWORDs so the block is aligned for shader code, which is read as DWORDs.
    std::vector<DWORD> Words;
    DWORD Size;
};

} // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = std::make_unique<Buffer>(numBytes).release(); // the caller's reference
    return D3D_OK;
}
