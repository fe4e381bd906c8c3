// The device's resources: vertex and index buffers, textures (also render targets), their
// surfaces, and pixel shaders. Each keeps a CPU copy where Direct3D lets code lock it, so a
// lock hands out memory at once and Unlock uploads what was touched.
#pragma once

#include "d3d9/Formats.h"
#include "d3d9/PixelShaderCode.h"
#include "d3d9/RefCounted.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace d3d9 {

class GlContext;
class Texture;

// What has GL objects of its own, to be made again when the device is reset after its context
// lost every object (ContextState, GlContext.h): from the CPU copy it keeps.
class GlObjectOwner {
public:
    virtual void RemakeGlObjects() = 0;

protected:
    ~GlObjectOwner() = default;
};

// What resources share with their device: the GL context (kept alive by every resource), the
// device itself for GetDevice, cleared when the device ends, and every resource alive.
struct DeviceCore {
    std::shared_ptr<GlContext> Context;
    IDirect3DDevice9* Device = nullptr;
    std::unordered_set<GlObjectOwner*> Owners;
    void MakeCurrent() const;
};

// A surface belongs to a container (a texture, or the device for the back buffer) and shares
// its reference count, as Direct3D's surfaces do.
class Surface final : public IDirect3DSurface9 {
public:
    Surface(IUnknown* container, std::shared_ptr<DeviceCore> core, Texture* texture, UINT level,
            const D3DSURFACE_DESC& desc);
    ~Surface() override = default;

    ULONG AddRef() override { return Container->AddRef(); }
    ULONG Release() override { return Container->Release(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    // The GL texture and level rendering into this surface draws to. Whoever asks draws into
    // the level or reads it, so a level never written gets its zeros first.
    std::uint32_t GlTexture();
    UINT Level() const { return LevelIndex; }
    Texture* Owner() const { return OwnerTexture; }
    IUnknown* ContainerObject() const { return Container; }
    const D3DSURFACE_DESC& Desc() const { return Description; }
    // The back buffer surface follows the device's colour texture across Reset.
    void SetBackBuffer(std::uint32_t glTexture, const D3DSURFACE_DESC& desc);

private:
    IUnknown* Container;
    std::shared_ptr<DeviceCore> Core;
    Texture* OwnerTexture;
    UINT LevelIndex;
    D3DSURFACE_DESC Description;
    std::uint32_t BackBufferTexture = 0;
};

class Texture final : public RefCounted<IDirect3DTexture9>, public GlObjectOwner {
public:
    static HRESULT Create(const std::shared_ptr<DeviceCore>& core, UINT width, UINT height, UINT levels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
    Texture(std::shared_ptr<DeviceCore> core, const TextureFormat& format, DWORD usage, D3DPOOL pool);
    ~Texture() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(Levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    std::uint32_t GlName() const { return Name; }
    bool IsRenderTarget() const { return (Usage & D3DUSAGE_RENDERTARGET) != 0; }
    // A level gets its GL storage only when GL first needs it, holding what the level holds by
    // then: the CPU copy a lock wrote, else transparent black. Until then creating and writing a
    // texture costs no GL work, and a level nothing samples (the levels below the top one while
    // the sampler has no mip filter) never costs any. Sampling calls MakeSampledDefined, drawing
    // into or reading a level MakeLevelDefined. Once a level is in GL, Unlock uploads at once.
    void MakeDefined();
    void MakeLevelDefined(UINT level);
    void MakeSampledDefined(bool mipmapped) {
        if (StaleLevels == 0) return;
        if (mipmapped)
            MakeDefined();
        else
            MakeLevelDefined(0);
    }
    // The levels below the top one, to be made from it by `make` (which locks and writes them)
    // when anything first needs one of them: sampling with a mip filter, a lock of any level, a
    // draw into one. A lock of the top level makes them first, from what it held before.
    void DeferLowerLevels(std::function<void(Texture&)> make);
    // The texture's content, to be put in by `make` (which locks or adopts levels) before
    // anything first looks at or writes a level: a picture decoded meanwhile elsewhere.
    void DeferContent(std::function<void(Texture&)> make);
    // A level of a 4-byte format takes these texels (Width × Height, in the format's layout) as
    // its content, as a lock writing all of it would, without copying them; texels is left empty.
    HRESULT AdoptLevel(UINT level, std::vector<std::uint32_t>& texels);
    // A new GL texture, whose levels get their storage again as they are first needed.
    void RemakeGlObjects() override;

private:
    struct Level {
        UINT Width = 0;
        UINT Height = 0;
        // The CPU copy, made at the first lock (zeros, as the level reads until written); never
        // for render targets, which cannot be locked. Held in words so that a whole level of
        // 32-bit texels can be handed over without a copy (AdoptLevel).
        std::vector<std::uint32_t> Words;
        std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(Words.data()); }
        const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(Words.data()); }
        bool HasStorage = false; // GL storage made, holding the level's current content
        bool Locked = false;
        bool ReadOnly = false;
        std::unique_ptr<Surface> LevelSurface;
    };

    D3DSURFACE_DESC DescOf(const Level& level) const;
    // The GL texture, with no level's storage yet; bound on the active unit.
    void MakeGlTexture();
    void Upload(UINT level, const std::uint8_t* pixels);
    void MakeLowerLevels();
    void MakeContent();

    std::shared_ptr<DeviceCore> Core;
    const TextureFormat& Format;
    TexelUpload Layout; // Format.Portable, or desktop GL's own layout of the format
    DWORD Usage;
    D3DPOOL Pool;
    std::uint32_t Name = 0;
    std::vector<Level> Levels;
    UINT StaleLevels = 0; // levels not in GL yet, so that sampling a texture in GL costs one test
    std::function<void(Texture&)> LowerLevelMaker;
    std::function<void(Texture&)> ContentMaker;
};

// A number no other GL buffer of the program has or had: GL names are reused, serials are not.
std::uint64_t NewBufferSerial();

// The storage shared by vertex and index buffers: a CPU copy, uploaded on Unlock.
class BufferStorage final : public GlObjectOwner {
public:
    // Index buffers say so: WebGL binds a buffer as indices only if it never held anything else.
    BufferStorage(std::shared_ptr<DeviceCore> core, UINT size, bool indices);
    ~BufferStorage();
    BufferStorage(const BufferStorage&) = delete;
    BufferStorage& operator=(const BufferStorage&) = delete;

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    std::uint32_t GlName() const { return Name; }
    UINT Size() const { return static_cast<UINT>(Data.size()); }
    // Unique over the program's life, unlike GL names, which are reused.
    std::uint64_t Serial() const { return SerialNumber; }
    void RemakeGlObjects() override;

private:
    std::shared_ptr<DeviceCore> Core;
    std::vector<std::uint8_t> Data;
    std::uint32_t Name = 0;
    std::uint64_t SerialNumber;
    bool Indices;
    int Locks = 0;
    UINT DirtyBegin = 0, DirtyEnd = 0;
};

class VertexBuffer final : public RefCounted<IDirect3DVertexBuffer9> {
public:
    VertexBuffer(std::shared_ptr<DeviceCore> core, const D3DVERTEXBUFFER_DESC& desc)
        : Core(core), Storage(core, desc.Size, false), Description(desc) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return Storage.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return Storage.Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    std::uint32_t GlName() const { return Storage.GlName(); }
    std::uint64_t Serial() const { return Storage.Serial(); }

private:
    std::shared_ptr<DeviceCore> Core;
    BufferStorage Storage;
    D3DVERTEXBUFFER_DESC Description;
};

class IndexBuffer final : public RefCounted<IDirect3DIndexBuffer9> {
public:
    IndexBuffer(std::shared_ptr<DeviceCore> core, const D3DINDEXBUFFER_DESC& desc)
        : Core(core), Storage(core, desc.Size, true), Description(desc) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return Storage.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return Storage.Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    std::uint32_t GlName() const { return Storage.GlName(); }
    std::uint64_t Serial() const { return Storage.Serial(); }
    D3DFORMAT Format() const { return Description.Format; }

private:
    std::shared_ptr<DeviceCore> Core;
    BufferStorage Storage;
    D3DINDEXBUFFER_DESC Description;
};

class PixelShader final : public RefCounted<IDirect3DPixelShader9> {
public:
    PixelShader(std::shared_ptr<DeviceCore> core, PixelShaderCode code, std::uint32_t serial)
        : Core(std::move(core)), Code(std::move(code)), Serial(serial) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    const PixelShaderCode& Source() const { return Code; }
    // Tells the program cache which shader a program was made for.
    std::uint32_t Id() const { return Serial; }

private:
    std::shared_ptr<DeviceCore> Core;
    PixelShaderCode Code;
    std::uint32_t Serial;
};

HRESULT DeviceOf(const DeviceCore& core, IDirect3DDevice9** device);

} // namespace d3d9

namespace d3d9test {

// For tests: new textures' GL storage gets every byte set to this value rather than being left
// undefined, as a driver may give it any contents (llvmpipe happens to give zeros). With it, a
// test sees that the zeros a level reads come from the stand-in. Off when empty (the default).
void SetNewTextureStorageFill(std::optional<std::uint8_t> fill);

} // namespace d3d9test
