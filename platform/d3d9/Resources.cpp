#include "d3d9/Resources.h"

#include "d3d9/GlContext.h"
#include "d3d9/GlDesktop.h"
#include "d3d9/GlProfile.h"
#include "profile/Zones.h"

#include <GlApi.h>

#include <algorithm>
#include <cstring>

namespace d3d9 {

HRESULT DeviceOf(const DeviceCore& core, IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = core.Device;
    if (!core.Device) return D3DERR_INVALIDCALL;
    core.Device->AddRef();
    return D3D_OK;
}

// Surface

Surface::Surface(IUnknown* container, std::shared_ptr<DeviceCore> core, Texture* texture, UINT level,
                 const D3DSURFACE_DESC& desc)
    : Container(container), Core(std::move(core)), OwnerTexture(texture), LevelIndex(level),
      Description(desc) {}

HRESULT Surface::GetDevice(IDirect3DDevice9** device) {
    return DeviceOf(*Core, device);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = Description;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!OwnerTexture) return D3DERR_INVALIDCALL; // the back buffer is not lockable
    return OwnerTexture->LockRect(LevelIndex, lockedRect, rect, flags);
}

HRESULT Surface::UnlockRect() {
    if (!OwnerTexture) return D3DERR_INVALIDCALL;
    return OwnerTexture->UnlockRect(LevelIndex);
}

std::uint32_t Surface::GlTexture() {
    if (!OwnerTexture) return BackBufferTexture;
    OwnerTexture->MakeLevelDefined(LevelIndex);
    return OwnerTexture->GlName();
}

void Surface::SetBackBuffer(std::uint32_t glTexture, const D3DSURFACE_DESC& desc) {
    BackBufferTexture = glTexture;
    Description = desc;
}

// Texture

namespace {
std::optional<std::uint8_t> NewStorageFill; // see d3d9test::SetNewTextureStorageFill
}

HRESULT Texture::Create(const std::shared_ptr<DeviceCore>& core, UINT width, UINT height, UINT levels,
                        DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    const TextureFormat* f = FindTextureFormat(format);
    if (!f || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (renderTarget && (!f->RenderTarget || pool != D3DPOOL_DEFAULT)) return D3DERR_INVALIDCALL;
    UINT fullChain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++fullChain;
    if (levels == 0 || levels > fullChain) levels = fullChain;

    auto made = std::make_unique<Texture>(core, *f, usage, pool);
    made->Levels.resize(levels);
    made->MakeGlTexture();
    made->StaleLevels = levels;
    UINT w = width, h = height;
    for (UINT i = 0; i < levels; ++i) {
        Level& level = made->Levels[i];
        level.Width = w;
        level.Height = h;
        level.LevelSurface = std::make_unique<Surface>(made.get(), core, made.get(), i, made->DescOf(level));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    *texture = made.release(); // the caller's reference
    return D3D_OK;
}

Texture::Texture(std::shared_ptr<DeviceCore> core, const TextureFormat& format, DWORD usage, D3DPOOL pool)
    : Core(std::move(core)), Format(format), Layout(format.Portable), Usage(usage), Pool(pool) {
    Core->Owners.insert(this);
}

Texture::~Texture() {
    Core->Owners.erase(this);
    Core->MakeCurrent();
    if (Name) glDeleteTextures(1, &Name);
}

void Texture::MakeGlTexture() {
    glGenTextures(1, &Name);
    glBindTexture(GL_TEXTURE_2D, Name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(Levels.size() - 1));
    // Desktop GL takes some formats as Direct3D lays them out, with a swizzle; OpenGL ES gets
    // texels rewritten into an order it reads.
    gldesktop::DesktopTexelLayout desktop{};
    if (!GlIsEs() && gldesktop::DesktopLayoutOf(Format.Format, desktop)) {
        Layout = {desktop.InternalFormat, desktop.PixelFormat, desktop.PixelType, TexelConversion::None};
        gldesktop::TextureSwizzle(desktop.Swizzle);
    }
}

// The old name is not deleted: it belonged to the lost context. The levels take their CPU copies
// (or transparent black) into GL as they are first needed, as after creation.
void Texture::RemakeGlObjects() {
    Name = 0;
    MakeGlTexture();
    for (Level& level : Levels)
        level.HasStorage = false;
    StaleLevels = static_cast<UINT>(Levels.size());
}

HRESULT Texture::GetDevice(IDirect3DDevice9** device) {
    return DeviceOf(*Core, device);
}

D3DSURFACE_DESC Texture::DescOf(const Level& level) const {
    D3DSURFACE_DESC desc{};
    desc.Format = Format.Format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = Usage;
    desc.Pool = Pool;
    desc.Width = level.Width;
    desc.Height = level.Height;
    return desc;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= Levels.size()) return D3DERR_INVALIDCALL;
    *desc = DescOf(Levels[level]);
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface || level >= Levels.size()) return D3DERR_INVALIDCALL;
    AddRef(); // a surface shares the texture's count
    *surface = Levels[level].LevelSurface.get();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT levelIndex, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!lockedRect || levelIndex >= Levels.size()) return D3DERR_INVALIDCALL;
    if (IsRenderTarget() || Levels[levelIndex].Locked) return D3DERR_INVALIDCALL;
    // The lower levels come from the top level as it was: made before anything is written.
    MakeLowerLevels();
    Level& level = Levels[levelIndex];
    const INT pitch = static_cast<INT>(level.Width) * Format.BytesPerPixel;
    std::size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(level.Width) ||
            rect->bottom > static_cast<LONG>(level.Height) || rect->left >= rect->right ||
            rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        offset = static_cast<std::size_t>(rect->top) * pitch +
                 static_cast<std::size_t>(rect->left) * Format.BytesPerPixel;
    }
    // The copy starts as zeros, which is what the level holds until written; Unlock uploads the
    // whole level, so a lock of part of it keeps its zeros elsewhere.
    if (level.Words.empty())
        level.Words.resize((static_cast<std::size_t>(level.Width) * level.Height * Format.BytesPerPixel + 3) /
                           4);
    else if (!level.HasStorage && !(flags & D3DLOCK_READONLY))
        Upload(levelIndex, level.Bytes()); // GL reads what it held until the lock ends
    level.Locked = true;
    level.ReadOnly = (flags & D3DLOCK_READONLY) != 0;
    lockedRect->Pitch = pitch;
    lockedRect->pBits = level.Bytes() + offset;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT levelIndex) {
    if (levelIndex >= Levels.size() || !Levels[levelIndex].Locked) return D3DERR_INVALIDCALL;
    Level& level = Levels[levelIndex];
    level.Locked = false;
    // A level not in GL yet takes the CPU copy with it when GL first needs it.
    if (!level.ReadOnly && level.HasStorage) Upload(levelIndex, level.Bytes());
    return D3D_OK;
}

HRESULT Texture::AdoptLevel(UINT levelIndex, std::vector<std::uint32_t>& texels) {
    if (levelIndex >= Levels.size() || IsRenderTarget() || Format.BytesPerPixel != 4)
        return D3DERR_INVALIDCALL;
    Level& level = Levels[levelIndex];
    if (level.Locked || texels.size() != static_cast<std::size_t>(level.Width) * level.Height)
        return D3DERR_INVALIDCALL;
    MakeLowerLevels();
    level.Words = std::move(texels);
    texels = {};
    if (level.HasStorage) Upload(levelIndex, level.Bytes());
    return D3D_OK;
}

void Texture::DeferLowerLevels(std::function<void(Texture&)> make) {
    LowerLevelMaker = Levels.size() > 1 ? std::move(make) : nullptr;
}

void Texture::DeferContent(std::function<void(Texture&)> make) {
    ContentMaker = std::move(make);
}

void Texture::MakeContent() {
    if (!ContentMaker) return;
    const std::function<void(Texture&)> make = std::move(ContentMaker);
    ContentMaker = nullptr;
    make(*this);
}

void Texture::MakeLowerLevels() {
    MakeContent();
    if (!LowerLevelMaker) return;
    // Taken first: the maker's own locks must not call it again.
    const std::function<void(Texture&)> make = std::move(LowerLevelMaker);
    LowerLevelMaker = nullptr;
    make(*this);
}

void Texture::MakeDefined() {
    for (UINT i = 0; StaleLevels > 0 && i < Levels.size(); ++i)
        MakeLevelDefined(i);
}

void Texture::MakeLevelDefined(UINT levelIndex) {
    if (Levels[levelIndex].HasStorage) return;
    MakeContent();
    if (levelIndex > 0) MakeLowerLevels();
    const Level& level = Levels[levelIndex];
    // A level locked for writing but not yet unlocked still reads as it was before the lock.
    if (!level.Words.empty() && !level.Locked) {
        Upload(levelIndex, level.Bytes());
        return;
    }
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(level.Width) * level.Height *
                                          Format.BytesPerPixel);
    Upload(levelIndex, zeros.data());
}

void Texture::Upload(UINT levelIndex, const std::uint8_t* pixels) {
    Level& level = Levels[levelIndex];
    Core->MakeCurrent();
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, Name);
    const auto width = static_cast<GLsizei>(level.Width), height = static_cast<GLsizei>(level.Height);
    const std::size_t texels = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> converted;
    if (Layout.Conversion != TexelConversion::None) {
        ConvertTexels(Layout.Conversion, pixels, texels, converted);
        pixels = converted.data();
    }
    // Row 0 of the data is v = 0 and stays GL row 0: textures are kept top-down (Device.h).
    if (level.HasStorage) {
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(levelIndex), 0, 0, width, height,
                        Layout.PixelFormat, Layout.PixelType, pixels);
    } else {
        // New storage is made with the level's content in one call; under the test fill it is
        // made with the fill first, as a driver might leave it, and then written.
        std::vector<std::uint8_t> fill;
        if (NewStorageFill) fill.assign(texels * Format.BytesPerPixel, *NewStorageFill);
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(levelIndex), static_cast<GLint>(Layout.InternalFormat),
                     width, height, 0, Layout.PixelFormat, Layout.PixelType,
                     fill.empty() ? pixels : fill.data());
        if (!fill.empty())
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(levelIndex), 0, 0, width, height,
                            Layout.PixelFormat, Layout.PixelType, pixels);
        level.HasStorage = true;
        --StaleLevels;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

// Buffers

std::uint64_t NewBufferSerial() {
    static std::uint64_t next = 1;
    return next++;
}

namespace {

// Where a buffer's data is sent: the copy-write binding, so that no vertex array's index binding
// changes. WebGL binds a buffer as indices only if it was never bound as other data (the
// copy bindings included), so on ES an index buffer is sent through the index binding of the
// default vertex array, the device's own keeping its binding.
class UploadBinding {
public:
    UploadBinding(GLuint buffer, bool indices) : ThroughIndices(indices && GlIsEs()) {
        if (ThroughIndices) {
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &VertexArray);
            glBindVertexArray(0);
        }
        glBindBuffer(Target(), buffer);
    }
    ~UploadBinding() {
        if (ThroughIndices) glBindVertexArray(static_cast<GLuint>(VertexArray));
    }
    UploadBinding(const UploadBinding&) = delete;
    UploadBinding& operator=(const UploadBinding&) = delete;
    GLenum Target() const { return ThroughIndices ? GL_ELEMENT_ARRAY_BUFFER : GL_COPY_WRITE_BUFFER; }

private:
    bool ThroughIndices;
    GLint VertexArray = 0;
};

} // namespace

BufferStorage::BufferStorage(std::shared_ptr<DeviceCore> core, UINT size, bool indices)
    : Core(std::move(core)), Data(size, 0), SerialNumber(NewBufferSerial()), Indices(indices) {
    Core->MakeCurrent();
    RemakeGlObjects();
    Core->Owners.insert(this);
}

BufferStorage::~BufferStorage() {
    Core->Owners.erase(this);
    Core->MakeCurrent();
    glDeleteBuffers(1, &Name);
}

// Also the first making. A remade buffer takes the whole CPU copy; an old name belonged to the
// lost context and is not deleted.
void BufferStorage::RemakeGlObjects() {
    glGenBuffers(1, &Name);
    const UploadBinding binding(Name, Indices);
    glBufferData(binding.Target(), static_cast<GLsizeiptr>(Data.size()), Data.data(), GL_STATIC_DRAW);
}

HRESULT BufferStorage::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data) return D3DERR_INVALIDCALL;
    const UINT total = static_cast<UINT>(Data.size());
    // Offset and size 0 lock the whole buffer; a size of 0 at an offset locks to the end.
    if (offset > total) return D3DERR_INVALIDCALL;
    if (size == 0) size = total - offset;
    if (size > total - offset) return D3DERR_INVALIDCALL;
    if (!(flags & D3DLOCK_READONLY)) {
        if (DirtyEnd == DirtyBegin) {
            DirtyBegin = offset;
            DirtyEnd = offset + size;
        } else {
            DirtyBegin = std::min(DirtyBegin, offset);
            DirtyEnd = std::max(DirtyEnd, offset + size);
        }
    }
    ++Locks;
    *data = Data.data() + offset;
    return D3D_OK;
}

HRESULT BufferStorage::Unlock() {
    if (Locks == 0) return D3DERR_INVALIDCALL;
    if (--Locks > 0 || DirtyEnd == DirtyBegin) return D3D_OK;
    profile::Scope upload(profile::Zone::Driver);
    Core->MakeCurrent();
    const UploadBinding binding(Name, Indices);
    glBufferSubData(binding.Target(), DirtyBegin, DirtyEnd - DirtyBegin, Data.data() + DirtyBegin);
    DirtyBegin = DirtyEnd = 0;
    return D3D_OK;
}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice9** device) {
    return DeviceOf(*Core, device);
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = Description;
    return D3D_OK;
}

HRESULT IndexBuffer::GetDevice(IDirect3DDevice9** device) {
    return DeviceOf(*Core, device);
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = Description;
    return D3D_OK;
}

HRESULT PixelShader::GetDevice(IDirect3DDevice9** device) {
    return DeviceOf(*Core, device);
}

} // namespace d3d9

namespace d3d9test {

void SetNewTextureStorageFill(std::optional<std::uint8_t> fill) {
    d3d9::NewStorageFill = fill;
}

} // namespace d3d9test
