/*
 * Answers what the adapter can do. ProbeAdapter makes a surfaceless GL context and reads the
 * largest texture size, the renderer and the vendor. It then tries each candidate depth format in
 * a small framebuffer and keeps the result in a static, so later calls copy it without touching
 * GL. BuildCaps fills a D3DCAPS9 from fixed values, with only the texture limits taken from GL.
 */
#include "d3d9/Caps.h"

#include "d3d9/Formats.h"
#include "d3d9/GlContext.h"
#include "d3d9/GlRenderer.h"

#include <GlApi.h>

#include <optional>

namespace d3d9 {
namespace {

// The number of texture stages the fixed-function generator handles.
constexpr DWORD kStages = 4;

// A format counts as working only if GL accepts its storage and a 4×4 framebuffer with an RGBA8
// colour buffer and that depth buffer is complete.
bool DepthFormatWorks(D3DFORMAT format) {
    const DepthFormat depth = DepthFormatFor(format);
    GLuint colour = 0, renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Drains errors left by earlier calls, so the check after the storage call sees only its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, depth.InternalFormat, 4, 4);
    bool works = glGetError() == GL_NO_ERROR;
    if (works) {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        // Formats with stencil go on the combined depth-stencil point, the others on depth alone,
        // as CreateBackBuffer attaches them.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  depth.HasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, renderbuffer);
        works = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Back to the default framebuffer before deleting, as the context is kept for reuse.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
    }
    // Both renderbuffers are deleted whether or not the format worked.
    glDeleteRenderbuffers(1, &renderbuffer);
    glDeleteRenderbuffers(1, &colour);
    return works;
}

} // namespace

bool ProbeAdapter(AdapterInfo& info, std::string& error) {
    // The adapter does not change while the program runs: probed once, for the setup's checks
    // and the device alike.
    static std::optional<AdapterInfo> probed;
    // Only a successful probe is cached, so after a failure the next call probes again.
    if (probed) {
        info = *probed;
        return true;
    }
    std::shared_ptr<GlContext> context = GlContext::CreateSurfaceless(error);
    // The reason is what CreateSurfaceless put into error.
    if (!context) return false;
    // The probe leaves GL's state as it found it, so its context can serve the next device.
    context->KeepForReuse();
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // The largest texture size becomes the texture width, height and aspect-ratio limits.
    info.Caps = BuildCaps(maxTexture);
    auto name = [](GLenum which) {
        const auto* text = reinterpret_cast<const char*>(glGetString(which));
        // A null string from glGetString gives an empty name.
        return std::string(text ? text : "");
    };
    info.Renderer = GlRendererName();
    info.Vendor = name(GL_VENDOR);
    // info is the caller's and may hold entries from before.
    info.DepthFormats.clear();
    // Formats with a GL storage of exactly their kind. D24FS8, D24X4S4 and D15S1 have none (GL
    // offers no 24-bit float depth, no 4-bit or 1-bit stencil), so they are reported missing.
    for (D3DFORMAT format :
         {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D16_LOCKABLE, D3DFMT_D32F_LOCKABLE})
        if (DepthFormatWorks(format)) info.DepthFormats.push_back(format);
    // Stored only after everything has been read, so a cached probe is always complete.
    probed = info;
    return true;
}

// Needs no GL: apart from maxTextureSize, every field is a constant, and the rest stay zero from
// the value-initialisation.
D3DCAPS9 BuildCaps(int maxTextureSize) {
    D3DCAPS9 c{};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.AdapterOrdinal = 0;
    c.Caps2 = D3DCAPS2_DYNAMICTEXTURES;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE_CAP | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                D3DDEVCAPS_HWRASTERIZATION;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                          D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP |
                          D3DPMISCCAPS_SEPARATEALPHABLEND;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_FOGVERTEX |
                   D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_MIPMAPLODBIAS |
                   D3DPRASTERCAPS_ZFOG;
    const DWORD allCompares = 0xFF;
    // Depth and alpha tests announce the same comparison mask.
    c.ZCmpCaps = allCompares;
    c.AlphaCmpCaps = allCompares;
    // Source and destination blends announce the same mask.
    c.SrcBlendCaps = 0x7FF;
    c.DestBlendCaps = 0x7FF;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV |
                           D3DPTADDRESSCAPS_MIRRORONCE;
    c.LineCaps =
        D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
    // With a maximum of 16384, width, height and aspect ratio are each 16384;
    // Device::CreateTexture refuses anything wider or taller.
    c.MaxTextureWidth = static_cast<DWORD>(maxTextureSize);
    c.MaxTextureHeight = static_cast<DWORD>(maxTextureSize);
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = static_cast<DWORD>(maxTextureSize);
    c.MaxAnisotropy = 1;
    c.MaxVertexW = 1e10f;
    // A guard band of ±8192 on each side.
    c.GuardBandLeft = -8192.0f;
    c.GuardBandTop = -8192.0f;
    c.GuardBandRight = 8192.0f;
    c.GuardBandBottom = 8192.0f;
    c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                    D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                    D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR | D3DSTENCILCAPS_TWOSIDED;
    c.FVFCaps = 8; // texture coordinate sets
    c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                      D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                      D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X |
                      D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                      D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                      D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_LERP;
    // Both limits follow kStages, the four stages the generator handles.
    c.MaxTextureBlendStages = kStages;
    c.MaxSimultaneousTextures = kStages;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 |
                             D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS |
                             D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 8;
    // Zero announces no user clip planes and no vertex blending.
    c.MaxUserClipPlanes = 0;
    c.MaxVertexBlendMatrices = 0;
    // Points are announced at one pixel only.
    c.MaxPointSize = 1.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    // A single vertex stream, with strides of up to 255 bytes.
    c.MaxStreams = 1;
    c.MaxStreamStride = 255;
    // Shader model 2.0 for vertices and pixels alike.
    c.VertexShaderVersion = D3DVS_VERSION(2, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPS_VERSION(2, 0);
    c.PixelShader1xMaxValue = 8.0f;
    c.NumberOfAdaptersInGroup = 1;
    c.NumSimultaneousRTs = 1;
    // The 2.0 profiles' temporary registers and pixel instruction slots.
    c.PS20Caps.NumTemps = 12;
    c.PS20Caps.NumInstructionSlots = 96;
    c.VS20Caps.NumTemps = 12;
    return c;
}

} // namespace d3d9
