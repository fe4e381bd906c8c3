// D3DX's texture services over the device's textures: pictures are decoded (Picture.h), keyed,
// written into level 0 in the texture's format, and the levels below are box-filtered from it
// (when first needed, where the format allows).
#include "d3d9/RefPtr.h"
#include "d3d9/Resources.h"
#include "d3dx/Picture.h"
#include "d3dx/TexelFormat.h"
#include "d3dx/d3dx9tex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The device's largest texture.
d3dx::PictureLimits LimitsOf(IDirect3DDevice9* device) {
    d3dx::PictureLimits limits;
    D3DCAPS9 caps{};
    if (SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth > 0 && caps.MaxTextureHeight > 0) {
        limits.MaxWidth = caps.MaxTextureWidth;
        limits.MaxHeight = caps.MaxTextureHeight;
    }
    return limits;
}

D3DXIMAGE_FILEFORMAT FileFormatOf(const d3dx::PictureHeader& header) {
    switch (header.FileFormat) {
    case d3dx::PictureFileFormat::Bmp:
        return D3DXIFF_BMP;
    case d3dx::PictureFileFormat::Jpeg:
        return D3DXIFF_JPG;
    case d3dx::PictureFileFormat::Png:
        return D3DXIFF_PNG;
    }
    return D3DXIFF_BMP;
}

D3DXIMAGE_INFO InfoOf(const d3dx::PictureHeader& header) {
    return {header.Width,     header.Height,       1, 1, header.HasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
            D3DRTYPE_TEXTURE, FileFormatOf(header)};
}

bool IsDefaultSize(UINT size) {
    return size == 0 || size == D3DX_DEFAULT || size == D3DX_DEFAULT_NONPOW2 || size == D3DX_FROM_FILE;
}

// 0 asks the device for a full chain.
UINT LevelsToCreate(UINT mipLevels) {
    if (mipLevels == D3DX_DEFAULT) return 0;
    if (mipLevels == D3DX_FROM_FILE) return 1; // BMP, JPEG and PNG files hold one level
    return mipLevels;
}

// A texture in the asked format, or in A8R8G8B8 when the device or D3DX cannot write that one.
HRESULT CreateWritableTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (d3dx::BytesPerTexel(format) > 0 &&
        SUCCEEDED(device->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr)))
        return D3D_OK;
    return device->CreateTexture(width, height, levels, usage, D3DFMT_A8R8G8B8, pool, texture, nullptr);
}

HRESULT WriteLevel(IDirect3DTexture9* texture, UINT level, const std::vector<std::uint32_t>& pixels,
                   UINT width, UINT height) {
    D3DSURFACE_DESC desc{};
    if (HRESULT hr = texture->GetLevelDesc(level, &desc); FAILED(hr)) return hr;
    const int bytes = d3dx::BytesPerTexel(desc.Format);
    if (bytes == 0 || desc.Width != width || desc.Height != height) return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked{};
    if (HRESULT hr = texture->LockRect(level, &locked, nullptr, 0); FAILED(hr)) return hr;
    for (UINT y = 0; y < height; ++y)
        d3dx::EncodeRow(desc.Format, pixels.data() + std::size_t(y) * width, width,
                        static_cast<std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch);
    return texture->UnlockRect(level);
}

// Every level below the top one box-filtered from the one above, starting from pixels.
HRESULT WriteLowerLevels(IDirect3DTexture9* texture, std::vector<std::uint32_t> pixels, UINT width,
                         UINT height) {
    const DWORD levels = texture->GetLevelCount();
    for (DWORD level = 1; level < levels; ++level) {
        pixels = d3dx::BoxFilterHalf(pixels, width, height, width, height);
        if (HRESULT hr = WriteLevel(texture, level, pixels, width, height); FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// The top level as the ARGB texels it was written from. Only for A8R8G8B8, whose bytes are
// those texels, and X8R8G8B8, whose colour channels are: the box filter keeps channels apart,
// so levels filtered from them encode to the same bytes.
std::vector<std::uint32_t> ReadTopLevel(IDirect3DTexture9* texture, UINT width, UINT height) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return pixels;
    for (UINT y = 0; y < height; ++y)
        std::memcpy(pixels.data() + std::size_t(y) * width,
                    static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch,
                    std::size_t(width) * sizeof(std::uint32_t));
    texture->UnlockRect(0);
    return pixels;
}

bool TakesTexelsAsTheyAre(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// A level from ARGB texels: in A8R8G8B8 and X8R8G8B8 (alpha set) the texels become the level's
// copy without another buffer; other formats are written through a lock.
HRESULT PutLevel(IDirect3DTexture9* texture, UINT level, std::vector<std::uint32_t>& pixels, UINT width,
                 UINT height) {
    D3DSURFACE_DESC desc{};
    if (HRESULT hr = texture->GetLevelDesc(level, &desc); FAILED(hr)) return hr;
    if (!TakesTexelsAsTheyAre(desc.Format) || (desc.Usage & D3DUSAGE_RENDERTARGET))
        return WriteLevel(texture, level, pixels, width, height);
    if (desc.Width != width || desc.Height != height) return D3DERR_INVALIDCALL;
    if (desc.Format == D3DFMT_X8R8G8B8)
        for (std::uint32_t& texel : pixels)
            texel |= 0xFF000000u;
    return static_cast<d3d9::Texture*>(texture)->AdoptLevel(level, pixels);
}

// Level 0 from the pixels, every further level box-filtered from the one above. In the formats
// whose top level gives back its texels, the levels below are made only when something first
// needs them (most textures are never sampled with a mip filter), with the same bytes.
HRESULT WriteAllLevels(IDirect3DTexture9* texture, std::vector<std::uint32_t> pixels, UINT width,
                       UINT height) {
    D3DSURFACE_DESC desc{};
    if (HRESULT hr = texture->GetLevelDesc(0, &desc); FAILED(hr)) return hr;
    if (!TakesTexelsAsTheyAre(desc.Format)) {
        if (HRESULT hr = WriteLevel(texture, 0, pixels, width, height); FAILED(hr)) return hr;
        return WriteLowerLevels(texture, std::move(pixels), width, height);
    }
    if (HRESULT hr = PutLevel(texture, 0, pixels, width, height); FAILED(hr)) return hr;
    static_cast<d3d9::Texture*>(texture)->DeferLowerLevels([width, height](d3d9::Texture& deferred) {
        WriteLowerLevels(&deferred, ReadTopLevel(&deferred, width, height), width, height);
    });
    return D3D_OK;
}

// A picture brought to the texture's size: with D3DX_FILTER_NONE it is copied into the top-left
// corner and cut off or padded with transparent black; with any other filter it is scaled
// (nearest texel). Only reached when a caller asks for a size other than the picture's.
std::vector<std::uint32_t> FitToSize(const d3dx::Picture& picture, UINT width, UINT height, DWORD filter) {
    const UINT sourceWidth = picture.Header.Width, sourceHeight = picture.Header.Height;
    std::vector<std::uint32_t> out(std::size_t(width) * height, 0);
    const bool scale = (filter & 0xFF) != D3DX_FILTER_NONE;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            UINT sx = x, sy = y;
            if (scale) {
                sx = static_cast<UINT>((std::uint64_t(x) * 2 + 1) * sourceWidth / (std::uint64_t(width) * 2));
                sy = static_cast<UINT>((std::uint64_t(y) * 2 + 1) * sourceHeight /
                                       (std::uint64_t(height) * 2));
            } else if (sx >= sourceWidth || sy >= sourceHeight) {
                continue;
            }
            out[std::size_t(y) * width + x] = picture.Pixels[std::size_t(sy) * sourceWidth + sx];
        }
    return out;
}

// A picture larger than the texture scaled down to it: each texel is the average of the picture
// texels whose cells fall in its own, each channel rounded (alpha straight, as the levels are).
std::vector<std::uint32_t> ShrinkToSize(const d3dx::Picture& picture, UINT width, UINT height) {
    const UINT sourceWidth = picture.Header.Width, sourceHeight = picture.Header.Height;
    const auto first = [](UINT index, UINT source, UINT target) {
        return static_cast<UINT>(std::uint64_t(index) * source / target);
    };
    std::vector<std::uint32_t> out(std::size_t(width) * height);
    std::vector<std::uint64_t> sums(std::size_t(width) * 4);
    for (UINT y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const UINT top = first(y, sourceHeight, height), bottom = first(y + 1, sourceHeight, height);
        for (UINT sy = top; sy < bottom; ++sy) {
            const std::uint32_t* row = picture.Pixels.data() + std::size_t(sy) * sourceWidth;
            for (UINT x = 0; x < width; ++x) {
                std::uint64_t* sum = &sums[std::size_t(x) * 4];
                for (UINT sx = first(x, sourceWidth, width), end = first(x + 1, sourceWidth, width); sx < end;
                     ++sx)
                    for (int channel = 0; channel < 4; ++channel)
                        sum[channel] += (row[sx] >> (8 * channel)) & 0xFF;
            }
        }
        for (UINT x = 0; x < width; ++x) {
            const std::uint64_t count = std::uint64_t(bottom - top) *
                                        (first(x + 1, sourceWidth, width) - first(x, sourceWidth, width));
            std::uint32_t texel = 0;
            for (int channel = 0; channel < 4; ++channel)
                texel |= static_cast<std::uint32_t>((sums[std::size_t(x) * 4 + channel] + count / 2) / count)
                         << (8 * channel);
            out[std::size_t(y) * width + x] = texel;
        }
    }
    return out;
}

// Whether the data runs to the end its format marks: a JPEG's end-of-image marker, a PNG's IEND
// chunk. (A BMP's header already holds its rows to the bytes there are.) A picture cut short is
// decoded at once, so that its failure is told by the call that loads it.
bool LooksWhole(const std::uint8_t* bytes, std::size_t size, d3dx::PictureFileFormat format) {
    static constexpr std::uint8_t PngEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    switch (format) {
    case d3dx::PictureFileFormat::Jpeg:
        return size >= 2 && bytes[size - 2] == 0xFF && bytes[size - 1] == 0xD9;
    case d3dx::PictureFileFormat::Png:
        return size >= sizeof PngEnd && std::memcmp(bytes + size - sizeof PngEnd, PngEnd, sizeof PngEnd) == 0;
    case d3dx::PictureFileFormat::Bmp:
        return true;
    }
    return false;
}

struct Decoded {
    HRESULT Result = E_FAIL;
    std::vector<std::uint32_t> Pixels;
};

// Pictures are decoded on threads of their own while the caller goes on, one at a time beside
// the caller's thread on two cores (more with more cores), so the loader that asked for them
// runs at its own pace and the decoders do not crowd each other out. (A lock and a condition
// rather than a semaphore: a timed semaphore wait is missing where there are no threads at all,
// which is where this code is linked but never run.)
class DecodeSlotCount {
public:
    explicit DecodeSlotCount(int slots) : Free(slots) {}
    bool TryAcquireFor(std::chrono::milliseconds wait) {
        std::unique_lock lock(Mutex);
        if (!Freed.wait_for(lock, wait, [this] { return Free > 0; })) return false;
        --Free;
        return true;
    }
    void Release() {
        {
            std::lock_guard lock(Mutex);
            ++Free;
        }
        Freed.notify_one();
    }

private:
    std::mutex Mutex;
    std::condition_variable Freed;
    int Free;
};

DecodeSlotCount& DecodeSlots() {
    static DecodeSlotCount slots(std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1));
    return slots;
}

Decoded Decode(const std::vector<std::uint8_t>& bytes, D3DCOLOR colorKey) {
    Decoded out;
    try {
        d3dx::Picture picture;
        out.Result = d3dx::DecodePicture(bytes.data(), bytes.size(), d3dx::TextureDecodeLimits, picture);
        if (SUCCEEDED(out.Result)) {
            if (colorKey != 0) d3dx::ApplyColorKey(picture, colorKey);
            out.Pixels = std::move(picture.Pixels);
        }
    } catch (const std::bad_alloc&) {
        out = Decoded{E_OUTOFMEMORY, {}};
    }
    return out;
}

// One picture to decode, by its thread or, if the texture is needed before that thread has
// begun, by the thread that needs it: whoever claims it first decodes it, so a texture drawn
// early never waits behind pictures loaded before it.
struct DecodeJob {
    std::vector<std::uint8_t> Bytes; // a copy: the caller's bytes last only the loading call
    D3DCOLOR ColorKey = 0;
    std::atomic<bool> Claimed{false};
    std::promise<Decoded> Done;
    std::future<Decoded> Result = Done.get_future(); // taken before any thread sees the job

    bool Claim() { return !Claimed.exchange(true); }
    // On the decoding thread: it waits for a slot, and gives up as soon as the job is claimed
    // (the texture's first use waits for this thread's end).
    void Run() {
        while (!Claimed.load())
            if (DecodeSlots().TryAcquireFor(std::chrono::milliseconds(2))) {
                if (Claim()) Done.set_value(Decode(Bytes, ColorKey));
                DecodeSlots().Release();
                return;
            }
    }
    // On the thread that needs the texels.
    Decoded Take() {
        if (Claim()) return Decode(Bytes, ColorKey);
        return Result.get();
    }
};

// A texture whose picture is decoded elsewhere meanwhile: its top level is put in when anything
// first needs the texture (its first draw, a lock). The header has been read and the data found
// whole, so the call that loaded it could answer; data broken inside (rare: the header and the
// end are sound) leaves the texture transparent black, as a texture never written, and is told
// on stderr.
HRESULT CreateDecodingElsewhere(IDirect3DDevice9* device, const std::uint8_t* bytes, std::size_t size,
                                const d3dx::PictureHeader& header, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, D3DCOLOR colorKey, IDirect3DTexture9** texture) {
    RefPtr<IDirect3DTexture9> made;
    if (HRESULT hr = CreateWritableTexture(device, header.Width, header.Height, levels, usage, format, pool,
                                           made.ReleaseAndGetAddressOf());
        FAILED(hr))
        return hr;
    const bool threads = d3dx::PrepareDecoderThreads();
    auto job = std::make_shared<DecodeJob>();
    job->Bytes.assign(bytes, bytes + size);
    job->ColorKey = colorKey;
    // The texture holds the decoding thread's end: a texture released before it is used waits for
    // its thread, so no decoder outlives the program's textures. (The thread holds only the job.)
    auto decoder = std::make_shared<std::future<void>>();
    try {
        if (threads)
            *decoder = std::async(std::launch::async, [job] {
                job->Run();
                d3dx::EndDecoderThread();
            });
    } catch (const std::system_error&) {
        // No thread to be had: the texture's first use decodes it.
    }
    const UINT width = header.Width, height = header.Height;
    static_cast<d3d9::Texture*>(made.Get())
        ->DeferContent([job, decoder, width, height](d3d9::Texture& later) {
            Decoded picture = job->Take();
            if (FAILED(picture.Result)) {
                std::fprintf(stderr, "D3DX: a %ux%u picture is damaged inside; its texture stays empty\n",
                             width, height);
                return;
            }
            WriteAllLevels(&later, std::move(picture.Pixels), width, height);
        });
    *texture = made.Get();
    made->AddRef(); // the caller's reference; ours goes with `made`
    return D3D_OK;
}

} // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* srcData, UINT srcDataSize, D3DXIMAGE_INFO* srcInfo) {
    if (!srcData || srcDataSize == 0 || !srcInfo) return D3DERR_INVALIDCALL;
    d3dx::PictureHeader header;
    d3dx::PictureLimits unlimited{0xFFFFFFFFu,
                                  0xFFFFFFFFu}; // only reading the header: any size is reportable
    if (HRESULT hr = d3dx::ReadPictureHeader(srcData, srcDataSize, unlimited, header); FAILED(hr)) return hr;
    *srcInfo = InfoOf(header);
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* srcData, UINT srcDataSize,
                                          IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileInMemoryEx(device, srcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* srcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                            IDirect3DTexture9** texture) {
    if (texture) *texture = nullptr;
    if (!device || !srcData || srcDataSize == 0 || !texture) return D3DERR_INVALIDCALL;

    // The usual case, a picture loaded at its own size into a texture that takes its texels as
    // they are, is decoded elsewhere while the caller goes on.
    d3dx::PictureHeader header;
    const auto* bytes = static_cast<const std::uint8_t*>(srcData);
    if (IsDefaultSize(width) && IsDefaultSize(height) && !(usage & D3DUSAGE_RENDERTARGET) &&
        (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE || TakesTexelsAsTheyAre(format)) &&
        SUCCEEDED(d3dx::ReadPictureHeader(srcData, srcDataSize, LimitsOf(device), header)) &&
        LooksWhole(bytes, srcDataSize, header.FileFormat)) {
        const D3DFORMAT made = format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE
                                   ? (header.HasAlpha || colorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8)
                                   : format;
        const HRESULT hr =
            CreateDecodingElsewhere(device, bytes, srcDataSize, header, LevelsToCreate(mipLevels), usage,
                                    made, pool, colorKey, texture);
        if (SUCCEEDED(hr) && srcInfo) *srcInfo = InfoOf(header);
        return hr;
    }

    d3dx::Picture picture;
    if (HRESULT hr = d3dx::DecodePicture(srcData, srcDataSize, d3dx::TextureDecodeLimits, picture);
        FAILED(hr))
        return hr;
    if (colorKey != 0) d3dx::ApplyColorKey(picture, colorKey);

    // Default sizes take the picture's, limited by the device: a larger picture is scaled down to
    // the largest texture (with any filter: the caller asked for no size of its own).
    const d3dx::PictureLimits largest = LimitsOf(device);
    const UINT textureWidth = IsDefaultSize(width) ? std::min(picture.Header.Width, largest.MaxWidth) : width;
    const UINT textureHeight =
        IsDefaultSize(height) ? std::min(picture.Header.Height, largest.MaxHeight) : height;
    const bool shrink = IsDefaultSize(width) && IsDefaultSize(height) &&
                        (textureWidth < picture.Header.Width || textureHeight < picture.Header.Height);
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE)
        format = picture.Header.HasAlpha || colorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;

    RefPtr<IDirect3DTexture9> made;
    if (HRESULT hr = CreateWritableTexture(device, textureWidth, textureHeight, LevelsToCreate(mipLevels),
                                           usage, format, pool, made.ReleaseAndGetAddressOf());
        FAILED(hr))
        return hr;
    std::vector<std::uint32_t> pixels;
    if (textureWidth == picture.Header.Width && textureHeight == picture.Header.Height)
        pixels = std::move(picture.Pixels);
    else if (shrink)
        pixels = ShrinkToSize(picture, textureWidth, textureHeight);
    else
        pixels = FitToSize(picture, textureWidth, textureHeight, filter);
    picture.Pixels = {}; // the texture holds them from here on
    if (HRESULT hr = WriteAllLevels(made.Get(), std::move(pixels), textureWidth, textureHeight); FAILED(hr))
        return hr;

    if (srcInfo) *srcInfo = InfoOf(picture.Header);
    *texture = made.Get();
    made->AddRef(); // the caller's reference; ours goes with `made`
    return D3D_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (texture) *texture = nullptr;
    if (!device || !texture) return D3DERR_INVALIDCALL;
    const d3dx::PictureLimits limits = LimitsOf(device);
    width = IsDefaultSize(width) ? 256 : std::min(width, limits.MaxWidth);
    height = IsDefaultSize(height) ? 256 : std::min(height, limits.MaxHeight);
    if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
    return device->CreateTexture(width, height, LevelsToCreate(mipLevels), usage, format, pool, texture,
                                 nullptr);
}

HRESULT D3DXFillTexture(IDirect3DTexture9* texture, LPD3DXFILL2D function, void* data) {
    if (!texture || !function) return D3DERR_INVALIDCALL;
    const DWORD levels = texture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        if (HRESULT hr = texture->GetLevelDesc(level, &desc); FAILED(hr)) return hr;
        std::vector<std::uint32_t> pixels(std::size_t(desc.Width) * desc.Height);
        const D3DXVECTOR2 texelSize(1.0f / float(desc.Width), 1.0f / float(desc.Height));
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                const D3DXVECTOR2 centre((float(x) + 0.5f) / float(desc.Width),
                                         (float(y) + 0.5f) / float(desc.Height));
                D3DXVECTOR4 colour;
                function(&colour, &centre, &texelSize, data);
                pixels[std::size_t(y) * desc.Width + x] =
                    d3dx::PackColor(colour.x, colour.y, colour.z, colour.w);
            }
        if (HRESULT hr = PutLevel(texture, level, pixels, desc.Width, desc.Height); FAILED(hr)) return hr;
    }
    return D3D_OK;
}
