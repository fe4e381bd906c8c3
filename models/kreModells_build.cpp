// kreModells: the build procedure the generators share, which puts a shape's vertices (and the
// terrain's indices) into buffers of the device's default pool.
#include "models/kreModells.h"

#include "engine/kreD3D.h"

namespace {

// Keeps a buffer locked for the scope, so it is unlocked on every way out.
template <typename Buffer>
class TBufferLock {
public:
    TBufferLock(Buffer* Target, UINT Size) : Target(Target) {
        if (Target && FAILED(Target->Lock(0, Size, &Data, 0))) Data = nullptr;
    }
    ~TBufferLock() {
        if (Data) Target->Unlock();
    }
    TBufferLock(const TBufferLock&) = delete;
    TBufferLock& operator=(const TBufferLock&) = delete;

    template <typename T>
    std::span<T> As(std::size_t Count) const {
        return Data ? std::span<T>(static_cast<T*>(Data), Count) : std::span<T>();
    }
    explicit operator bool() const { return Data != nullptr; }

private:
    Buffer* Target;
    void* Data = nullptr;
};

std::size_t BufferSize(IDirect3DVertexBuffer9* Buffer) {
    D3DVERTEXBUFFER_DESC Desc{};
    return Buffer && SUCCEEDED(Buffer->GetDesc(&Desc)) ? Desc.Size : 0;
}

} // namespace

template <typename WriteFn>
bool TcvnObject::BuildShape(std::uint8_t ShapeNumber, D3DPRIMITIVETYPE Type, DWORD DefaultCullMode,
                            bool KeepSettings, const TShapeLayout& Layout, WriteFn&& Write) {
    Shape = ShapeNumber;
    FVF = ModelVertexFVF;
    VertexStride = ModelVertexStride;
    if (!KeepSettings) CullMode = DefaultCullMode;
    PrimitiveType = Type;
    PrimitiveCount = Layout.PrimitiveCount;
    IDirect3DDevice9* Dev = Device();
    if (!Dev) return false;
    // No vertices (too few rings, zero or negative counts): the device refuses such a buffer,
    // so the object keeps its counts and has none.
    if (Layout.VertexCount <= 0) {
        if (ShapeNumber != 1) VertexBuffer.Reset();
        return false;
    }
    const std::size_t Count = static_cast<std::size_t>(Layout.VertexCount);
    const UINT Length = static_cast<UINT>(Count * sizeof(TModelVertex));
    // A box is rebuilt in place when its buffer already exists; a buffer too small for the box
    // is replaced rather than written past its end.
    const bool Reuse = ShapeNumber == 1 && VertexBuffer && BufferSize(VertexBuffer.Get()) >= Length;
    if (!Reuse) {
        VertexBuffer.Reset();
        if (FAILED(Dev->CreateVertexBuffer(Length, 0, FVF, D3DPOOL_DEFAULT,
                                           VertexBuffer.ReleaseAndGetAddressOf(), nullptr)))
            return false;
    }
    TBufferLock<IDirect3DVertexBuffer9> Lock(VertexBuffer.Get(), Length);
    if (!Lock) return false;
    Write(Lock.template As<TModelVertex>(Count));
    return true;
}

void TcvnObject::BuildPlane(bool KeepSettings) {
    BuildShape(0, D3DPT_TRIANGLELIST, D3DCULL_NONE, KeepSettings, PlaneLayout(),
               [this](std::span<TModelVertex> Out) { WritePlane(Out); });
}

void TcvnObject::BuildBox(bool KeepSettings) {
    BuildShape(1, D3DPT_TRIANGLELIST, D3DCULL_CCW, KeepSettings, BoxLayout(),
               [this](std::span<TModelVertex> Out) { WriteBox(Out); });
}

void TcvnObject::BuildCylinder(bool KeepSettings) {
    BuildShape(2, D3DPT_TRIANGLESTRIP, D3DCULL_NONE, KeepSettings, CylinderLayout(),
               [this](std::span<TModelVertex> Out) { WriteCylinder(Out); });
}

void TcvnObject::BuildCone(bool KeepSettings) {
    BuildShape(3, D3DPT_TRIANGLESTRIP, D3DCULL_CCW, KeepSettings, ConeLayout(),
               [this](std::span<TModelVertex> Out) { WriteCone(Out); });
}

void TcvnObject::BuildSphere(bool KeepSettings) {
    BuildShape(4, D3DPT_TRIANGLESTRIP, D3DCULL_CCW, KeepSettings, SphereLayout(),
               [this](std::span<TModelVertex> Out) { WriteSphere(Out); });
}

void TcvnObject::BuildDisc(bool KeepSettings) {
    BuildShape(5, D3DPT_TRIANGLESTRIP, D3DCULL_CCW, KeepSettings, DiscLayout(),
               [this](std::span<TModelVertex> Out) { WriteDisc(Out); });
}

void TcvnObject::BuildLathe(bool KeepSettings) {
    PrepareLatheProfile(KeepSettings);
    BuildShape(7, D3DPT_TRIANGLESTRIP, D3DCULL_NONE, KeepSettings, LatheLayout(),
               [this](std::span<TModelVertex> Out) { WriteLathe(Out); });
}

void TcvnObject::BuildTerrain(bool KeepSettings) {
    const TShapeLayout Layout = TerrainLayout();
    VertexCount = Layout.VertexCount;
    // The heights are drawn only once the vertex buffer is locked, so a failed buffer leaves
    // the program's random sequence where it was.
    BuildShape(6, D3DPT_TRIANGLELIST, D3DCULL_CCW, KeepSettings, Layout,
               [this](std::span<TModelVertex> Out) { WriteTerrainVertices(Out); });
    IDirect3DDevice9* Dev = Device();
    if (!Dev) return;
    const std::int32_t Cells = Nearest(Param3) * Nearest(Param4);
    IndexBuffer.Reset();
    if (Cells > 0 &&
        SUCCEEDED(Dev->CreateIndexBuffer(static_cast<UINT>(12 * Cells), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                         IndexBuffer.ReleaseAndGetAddressOf(), nullptr))) {
        TBufferLock<IDirect3DIndexBuffer9> Lock(IndexBuffer.Get(), 0);
        if (Lock) WriteTerrainIndices(Lock.As<std::uint16_t>(6 * static_cast<std::size_t>(Cells)));
    }
    ComputeNormals();
}
