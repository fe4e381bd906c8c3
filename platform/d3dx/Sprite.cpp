// ID3DXSprite: sprites are queued by Draw and drawn at Flush or End as pre-transformed
// (screen-pixel) quads, one DrawPrimitiveUP per run of sprites sharing a texture.
#include "d3d9/RefCounted.h"
#include "d3d9/RefPtr.h"
#include "d3dx/SpriteState.h"
#include "d3dx/d3dx9core.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct SpriteVertex {
    float X, Y, Z, Rhw;
    D3DCOLOR Color;
    float U, V;
};
constexpr DWORD SpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct QueuedSprite {
    RefPtr<IDirect3DTexture9> Texture;
    SpriteVertex Corners[4]; // top-left, top-right, bottom-left, bottom-right
    float Depth = 0;
};

class Sprite final : public d3d9::RefCounted<ID3DXSprite> {
public:
    explicit Sprite(IDirect3DDevice9* device) : Device(device) {
        Device->AddRef();
        D3DXMatrixIdentity(&Transform);
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = Device.Get();
        Device->AddRef();
        return D3D_OK;
    }

    HRESULT GetTransform(D3DXMATRIX* transform) override {
        if (!transform) return D3DERR_INVALIDCALL;
        *transform = Transform;
        return D3D_OK;
    }

    HRESULT SetTransform(const D3DXMATRIX* transform) override {
        if (!transform) return D3DERR_INVALIDCALL;
        Transform = *transform;
        return D3D_OK;
    }

    HRESULT Begin(DWORD flags) override {
        if (Begun) return D3DERR_INVALIDCALL;
        Flags = flags;
        Begun = true;
        if (!(flags & D3DXSPRITE_DONOTSAVESTATE)) Saved.Capture(Device.Get());
        if (!(flags & D3DXSPRITE_DONOTMODIFY_RENDERSTATE))
            d3dx::SetSpriteState(Device.Get(), (flags & D3DXSPRITE_ALPHABLEND) != 0);
        return D3D_OK;
    }

    HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color) override {
        if (!Begun || !texture) return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC desc{};
        if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
            return D3DERR_INVALIDCALL;
        const RECT source = sourceRect ? *sourceRect : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
        const D3DXVECTOR3 origin = center ? *center : D3DXVECTOR3(0, 0, 0);
        const D3DXVECTOR3 place = position ? *position : D3DXVECTOR3(0, 0, 0);
        const float width = float(source.right - source.left), height = float(source.bottom - source.top);

        QueuedSprite sprite;
        sprite.Texture = RefPtr<IDirect3DTexture9>(texture);
        texture->AddRef();
        const float corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
        for (int i = 0; i < 4; ++i) {
            // The sprite's own point, moved so that the centre sits at the position, then
            // transformed (row vector times matrix) into screen pixels.
            const D3DXVECTOR3 local(corners[i][0] - origin.x + place.x, corners[i][1] - origin.y + place.y,
                                    place.z - origin.z);
            D3DXVECTOR3 screen;
            D3DXVec3TransformCoord(&screen, &local, &Transform);
            // Direct3D 9 samples pixel centres at integer coordinates; moving the quad half a
            // pixel up and left puts texel centres on pixel centres, so an untransformed sprite
            // copies its picture texel for pixel.
            sprite.Corners[i] = {screen.x - 0.5f,
                                 screen.y - 0.5f,
                                 screen.z,
                                 1.0f,
                                 color,
                                 (float(source.left) + corners[i][0]) / float(desc.Width),
                                 (float(source.top) + corners[i][1]) / float(desc.Height)};
        }
        sprite.Depth = place.z;
        Queue.push_back(std::move(sprite));
        return D3D_OK;
    }

    HRESULT Flush() override {
        if (!Begun) return D3DERR_INVALIDCALL;
        SortQueue();
        std::vector<SpriteVertex>& vertices = Vertices;
        std::size_t first = 0;
        while (first < Queue.size()) {
            std::size_t last = first;
            while (last < Queue.size() && Queue[last].Texture.Get() == Queue[first].Texture.Get())
                ++last;
            vertices.clear();
            for (std::size_t i = first; i < last; ++i) {
                const SpriteVertex* c = Queue[i].Corners;
                // Two triangles: top-left, top-right, bottom-left; top-right, bottom-right, bottom-left.
                vertices.insert(vertices.end(), {c[0], c[1], c[2], c[1], c[3], c[2]});
            }
            Device->SetTexture(0, Queue[first].Texture.Get());
            Device->SetFVF(SpriteFvf);
            Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>((last - first) * 2),
                                    vertices.data(), sizeof(SpriteVertex));
            first = last;
        }
        Queue.clear();
        return D3D_OK;
    }

    HRESULT End() override {
        if (!Begun) return D3DERR_INVALIDCALL;
        Flush();
        if (Saved.Captured()) Saved.Restore(Device.Get());
        Begun = false;
        return D3D_OK;
    }

    // Nothing of the sprite lives in the device's default pool.
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    void SortQueue() {
        // A stable sort takes a scratch buffer from the heap even for a single sprite.
        if (Queue.size() < 2) return;
        if (Flags & D3DXSPRITE_SORT_DEPTH_BACKTOFRONT)
            std::stable_sort(Queue.begin(), Queue.end(),
                             [](const QueuedSprite& a, const QueuedSprite& b) { return a.Depth > b.Depth; });
        else if (Flags & D3DXSPRITE_SORT_DEPTH_FRONTTOBACK)
            std::stable_sort(Queue.begin(), Queue.end(),
                             [](const QueuedSprite& a, const QueuedSprite& b) { return a.Depth < b.Depth; });
        else if (Flags & D3DXSPRITE_SORT_TEXTURE)
            std::stable_sort(Queue.begin(), Queue.end(), [](const QueuedSprite& a, const QueuedSprite& b) {
                return a.Texture.Get() < b.Texture.Get();
            });
    }

    RefPtr<IDirect3DDevice9> Device;
    D3DXMATRIX Transform;
    DWORD Flags = 0;
    bool Begun = false;
    d3dx::SpriteStateBlock Saved;
    std::vector<QueuedSprite> Queue;
    std::vector<SpriteVertex> Vertices; // kept from flush to flush, so that drawing allocates nothing
};

} // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (sprite) *sprite = nullptr;
    if (!device || !sprite) return D3DERR_INVALIDCALL;
    *sprite = std::make_unique<Sprite>(device).release(); // the caller's reference
    return D3D_OK;
}
