/*
 * Implements ID3DXMesh over managed device vertex and index buffers that are filled once, with
 * every face in attribute subset 0. CreateMesh checks the input, derives the vertex count and the
 * index width, constructs the mesh and calls Fill. Only on success does the caller receive the
 * mesh's reference. The attribute buffer is a plain vector of zeros that is lent out by pointer.
 * Its values are never read when drawing.
 */
#include "d3dx/Mesh.h"
#include "d3d9/RefCounted.h"
#include "d3d9/RefPtr.h"

#include <cstring>
#include <memory>

namespace d3dx {

namespace {

class Mesh final : public d3d9::RefCounted<ID3DXMesh> {
public:
    // Attributes starts with one zero per face, which puts every face in subset 0.
    Mesh(IDirect3DDevice9* device, DWORD fvf, UINT stride, DWORD options, UINT vertices, UINT faces)
        : Device(device), Fvf(fvf), Stride(stride), Options(options), Vertices(vertices),
          Attributes(faces, 0) {
        Device->AddRef();
    }

    // Both buffers are created before either is locked. On any failure the HRESULT is returned and
    // CreateMesh discards the mesh. Index bytes are 2 or 4 per index by D3DXMESH_32BIT; for
    // example, 300 indices take 600 bytes in 16-bit form.
    HRESULT Fill(const std::vector<std::uint8_t>& vertexBytes, const std::vector<std::uint32_t>& indices) {
        const bool wide = Options & D3DXMESH_32BIT;
        if (HRESULT hr =
                Device->CreateVertexBuffer(static_cast<UINT>(vertexBytes.size()), 0, Fvf, D3DPOOL_MANAGED,
                                           VertexBuffer.ReleaseAndGetAddressOf(), nullptr);
            FAILED(hr))
            return hr;
        const UINT indexBytes = static_cast<UINT>(indices.size() * (wide ? 4 : 2));
        if (HRESULT hr =
                Device->CreateIndexBuffer(indexBytes, 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                          D3DPOOL_MANAGED, IndexBuffer.ReleaseAndGetAddressOf(), nullptr);
            FAILED(hr))
            return hr;
        void* data = nullptr;
        // Offset and size 0 lock the whole buffer.
        if (HRESULT hr = VertexBuffer->Lock(0, 0, &data, 0); FAILED(hr)) return hr;
        std::memcpy(data, vertexBytes.data(), vertexBytes.size());
        VertexBuffer->Unlock();
        if (HRESULT hr = IndexBuffer->Lock(0, 0, &data, 0); FAILED(hr)) return hr;
        // In the 16-bit path each index is narrowed one by one, since the input is always 32-bit.
        if (wide) {
            std::memcpy(data, indices.data(), indexBytes);
        } else {
            auto* narrow = static_cast<std::uint16_t*>(data);
            for (std::size_t i = 0; i < indices.size(); ++i)
                narrow[i] = static_cast<std::uint16_t>(indices[i]);
        }
        IndexBuffer->Unlock();
        return D3D_OK;
    }

    // Any subset other than 0 succeeds without drawing. Format, stream and indices are set on each
    // call because other drawing may have changed that device state.
    HRESULT DrawSubset(DWORD attribId) override {
        if (attribId != 0 || Attributes.empty()) return D3D_OK; // every face is in subset 0
        Device->SetFVF(Fvf);
        Device->SetStreamSource(0, VertexBuffer.Get(), 0, Stride);
        Device->SetIndices(IndexBuffer.Get());
        return Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, Vertices, 0, GetNumFaces());
    }
    DWORD GetNumFaces() override { return static_cast<DWORD>(Attributes.size()); }
    DWORD GetNumVertices() override { return Vertices; }
    DWORD GetFVF() override { return Fvf; }
    DWORD GetNumBytesPerVertex() override { return Stride; }
    DWORD GetOptions() override { return Options; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return HandOut(Device.Get(), device); }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override {
        return HandOut(VertexBuffer.Get(), buffer);
    }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override {
        return HandOut(IndexBuffer.Get(), buffer);
    }
    HRESULT LockVertexBuffer(DWORD flags, void** data) override {
        return VertexBuffer->Lock(0, 0, data, flags);
    }
    HRESULT UnlockVertexBuffer() override { return VertexBuffer->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, void** data) override {
        return IndexBuffer->Lock(0, 0, data, flags);
    }
    HRESULT UnlockIndexBuffer() override { return IndexBuffer->Unlock(); }
    // The pointer goes straight into the vector and the flags are ignored. Unlocking has nothing
    // to write back.
    HRESULT LockAttributeBuffer(DWORD, DWORD** data) override {
        if (!data) return D3DERR_INVALIDCALL;
        *data = Attributes.data();
        return D3D_OK;
    }
    HRESULT UnlockAttributeBuffer() override { return D3D_OK; }

private:
    // Adds a reference that the caller must release. A null object is handed out as null with
    // D3D_OK.
    template <typename T>
    static HRESULT HandOut(T* object, T** out) {
        if (!out) return D3DERR_INVALIDCALL;
        *out = object;
        if (object) object->AddRef();
        return D3D_OK;
    }

    RefPtr<IDirect3DDevice9> Device;
    RefPtr<IDirect3DVertexBuffer9> VertexBuffer;
    RefPtr<IDirect3DIndexBuffer9> IndexBuffer;
    DWORD Fvf;
    UINT Stride;
    DWORD Options;
    UINT Vertices;
    std::vector<DWORD> Attributes; // subset of each face
};

} // namespace

HRESULT CreateMesh(IDirect3DDevice9* device, DWORD fvf, UINT stride,
                   const std::vector<std::uint8_t>& vertices, const std::vector<std::uint32_t>& indices,
                   ID3DXMesh** mesh) {
    // The output is cleared first so that it is null after any failure.
    if (mesh) *mesh = nullptr;
    if (!device || !mesh || stride == 0 || vertices.empty() || indices.empty() || indices.size() % 3 != 0)
        return D3DERR_INVALIDCALL;
    // Example for the index width: 65535 vertices keep 16-bit indices, while 65536 need
    // D3DXMESH_32BIT.
    const auto vertexCount = static_cast<UINT>(vertices.size() / stride);
    const DWORD options = D3DXMESH_MANAGED | (vertexCount > 0xFFFF ? D3DXMESH_32BIT : 0);
    auto made = std::make_unique<Mesh>(device, fvf, stride, options, vertexCount,
                                       static_cast<UINT>(indices.size() / 3));
    // On failure the unique_ptr destroys the half-filled mesh.
    if (HRESULT hr = made->Fill(vertices, indices); FAILED(hr)) return hr;
    *mesh = made.release(); // the caller's reference
    return D3D_OK;
}

} // namespace d3dx
