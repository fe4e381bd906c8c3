// ID3DXFont: glyphs come from the GlyphCache (FreeType into atlas pages); each page is a texture
// of white texels whose alpha is the glyph coverage, drawn through a sprite modulated by the
// text colour.
#include "d3d9/RefCounted.h"
#include "d3d9/RefPtr.h"
#include "d3dx/GlyphCache.h"
#include "d3dx/TexelFormat.h"
#include "d3dx/d3dx9core.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class Font final : public d3d9::RefCounted<ID3DXFont> {
public:
    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<d3dx::FontFace> face)
        : Device(device), Desc(desc), Cache(std::move(face), desc.Height) {
        Device->AddRef();
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = Device.Get();
        Device->AddRef();
        return D3D_OK;
    }

    HRESULT GetDescA(D3DXFONT_DESCA* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = Desc;
        return D3D_OK;
    }

    HRESULT PreloadTextA(const char* text, INT count) override {
        if (!text) return D3DERR_INVALIDCALL;
        // A negative count means the whole string; either way, the loop stops at a zero byte. Each
        // byte is treated as one character.
        const std::size_t length = count < 0 ? std::strlen(text) : std::size_t(count);
        for (std::size_t i = 0; i < length && text[i]; ++i)
            Cache.Glyph(static_cast<unsigned char>(text[i]));
        // Pages are uploaded once, after all the glyphs have been added, not once per glyph.
        return UploadPages();
    }

    INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR color) override {
        if (!text || !rect) return 0;
        const d3dx::TextLayout layout = d3dx::LayoutText(Cache, text, count, *rect, format);
        // Measuring only: the rectangle is grown from its own left and top, nothing is drawn and
        // no page is uploaded.
        if (format & DT_CALCRECT) {
            rect->right = rect->left + layout.Width;
            rect->bottom = rect->top + layout.Height;
            return layout.Height;
        }
        // With nothing to draw, the textures are not touched.
        if (layout.Glyphs.empty()) return layout.Height;
        // The upload has to come before drawing so that every page named in the layout has an
        // up-to-date texture.
        if (FAILED(UploadPages())) return 0;

        ID3DXSprite* target = sprite;
        // Without a caller's sprite, a sprite is created on first need and kept. Begin and End
        // then wrap just this call; with the caller's sprite, the caller brackets the drawing.
        if (!target) {
            if (!OwnSprite && FAILED(D3DXCreateSprite(Device.Get(), OwnSprite.ReleaseAndGetAddressOf())))
                return 0;
            target = OwnSprite.Get();
            target->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE);
        }
        for (const d3dx::PlacedGlyph& glyph : layout.Glyphs) {
            const D3DXVECTOR3 position(float(glyph.X), float(glyph.Y), 0.0f);
            // glyph.Page indexes PageTextures, which UploadPages sized to the cache's page count.
            target->Draw(PageTextures[std::size_t(glyph.Page)].Get(), &glyph.Source, nullptr, &position,
                         color);
        }
        if (!sprite) target->End();
        return layout.Height;
    }

    // The atlas textures are managed-pool textures: they survive a reset.
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    // Writes every page that changed into its texture (made when the page is new).
    HRESULT UploadPages() {
        std::vector<d3dx::AtlasPage>& pages = Cache.Pages();
        // New slots start empty; a slot gets its texture the first time its page is uploaded while
        // dirty.
        PageTextures.resize(pages.size());
        std::vector<std::uint32_t> row(d3dx::AtlasPageSize);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // Pages that have not changed since their last upload are skipped.
            if (!pages[i].Dirty) continue;
            RefPtr<IDirect3DTexture9>& texture = PageTextures[i];
            if (!texture &&
                FAILED(Device->CreateTexture(d3dx::AtlasPageSize, d3dx::AtlasPageSize, 1, 0, D3DFMT_A8R8G8B8,
                                             D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf(), nullptr)))
                return E_OUTOFMEMORY;
            D3DLOCKED_RECT locked{};
            // If the lock fails, this page and all later ones keep Dirty set, so the next call
            // tries them again.
            if (HRESULT hr = texture->LockRect(0, &locked, nullptr, 0); FAILED(hr)) return hr;
            for (int y = 0; y < d3dx::AtlasPageSize; ++y) {
                for (int x = 0; x < d3dx::AtlasPageSize; ++x)
                    row[std::size_t(x)] =
                        (std::uint32_t(
                             pages[i].Coverage[std::size_t(y) * d3dx::AtlasPageSize + std::size_t(x)])
                         << 24) |
                        0x00FFFFFFu;
                // Each row starts at y times Pitch, since the locked pitch can be wider than 4
                // bytes times the page width.
                d3dx::EncodeRow(D3DFMT_A8R8G8B8, row.data(), row.size(),
                                static_cast<std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch);
            }
            texture->UnlockRect(0);
            // The flag is cleared only after the page has been fully written and unlocked.
            pages[i].Dirty = false;
        }
        return D3D_OK;
    }

    RefPtr<IDirect3DDevice9> Device;
    D3DXFONT_DESCA Desc;
    d3dx::GlyphCache Cache;
    std::vector<RefPtr<IDirect3DTexture9>> PageTextures;
    RefPtr<ID3DXSprite> OwnSprite;
};

} // namespace

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font) {
    if (font) *font = nullptr;
    if (!device || !desc || !font) return D3DERR_INVALIDCALL;
    // The name field need not end in a zero when it is full.
    const std::string faceName(desc->FaceName, strnlen(desc->FaceName, LF_FACESIZE));
    // A Weight of 0 reaches FontconfigWeight as 0 and is matched as regular.
    auto face = d3dx::FontFace::Open({faceName, static_cast<int>(desc->Weight), desc->Italic != FALSE});
    if (!face) return D3DXERR_INVALIDDATA;
    *font = std::make_unique<Font>(device, *desc, std::move(face)).release(); // the caller's reference
    return D3D_OK;
}

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, const char* faceName, ID3DXFont** font) {
    D3DXFONT_DESCA desc{};
    desc.Height = height;
    desc.Width = width;
    desc.Weight = weight;
    desc.MipLevels = mipLevels;
    desc.Italic = italic;
    // Values above 255 are cut to their low byte.
    desc.CharSet = BYTE(charSet);
    desc.OutputPrecision = BYTE(outputPrecision);
    desc.Quality = BYTE(quality);
    desc.PitchAndFamily = BYTE(pitchAndFamily);
    // Copying at most LF_FACESIZE-1 bytes leaves the last byte zero from desc{}. A null name
    // leaves FaceName empty.
    if (faceName) std::strncpy(desc.FaceName, faceName, LF_FACESIZE - 1);
    return D3DXCreateFontIndirectA(device, &desc, font);
}
