#include "d3d9/Device.h"

#include "d3d9/DrawMode.h"
#include "d3d9/FaultInjection.h"
#include "d3d9/Formats.h"
#include "d3d9/FrameHook.h"
#include "d3d9/GlContext.h"
#include "d3d9/GlDesktop.h"
#include "d3d9/GlProfile.h"
#include "d3d9/Pipeline.h"
#include "d3d9/StencilReadback.h"
#include "profile/Zones.h"
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <GlApi.h>

#include <algorithm>
#include <cstring>

namespace d3d9 {
namespace {

constexpr UINT kPixelShaderRegisters = 224;

// Sets the alpha byte of every R, G, B, A pixel to 255, a whole pixel at a time so that the
// loop vectorises (the start and end are held apart from the vector: byte stores could alias
// its fields and force a reload each pixel).
void MakeOpaque(std::vector<std::uint8_t>& pixels) {
    constexpr std::uint8_t kOpaque[4] = {0, 0, 0, 255};
    std::uint32_t alpha;
    std::memcpy(&alpha, kOpaque, sizeof alpha);
    std::uint8_t* const data = pixels.data();
    const std::size_t size = pixels.size() / 4 * 4;
    for (std::size_t i = 0; i < size; i += 4) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + i, sizeof pixel);
        pixel |= alpha;
        std::memcpy(data + i, &pixel, sizeof pixel);
    }
}

D3DSURFACE_DESC BackBufferDesc(const D3DPRESENT_PARAMETERS& params) {
    D3DSURFACE_DESC desc{};
    desc.Format = params.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = params.MultiSampleType;
    desc.MultiSampleQuality = params.MultiSampleQuality;
    desc.Width = params.BackBufferWidth;
    desc.Height = params.BackBufferHeight;
    return desc;
}

// Completes the parameters as Direct3D does and writes them back: a zero size in a window is the
// client size, an unknown format is the desktop's, a zero count is one buffer.
bool CompleteParams(D3DPRESENT_PARAMETERS& params, HWND window) {
    if (!IsBackBufferFormat(params.BackBufferFormat)) return false;
    if (params.BackBufferCount > 3) return false;
    if (params.EnableAutoDepthStencil && !IsDepthFormat(params.AutoDepthStencilFormat)) return false;
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0) {
        if (!params.Windowed) return false;
        const win32::Window* w = win32::FindWindow(window);
        if (!w) return false;
        if (params.BackBufferWidth == 0)
            params.BackBufferWidth = static_cast<UINT>(std::max(1, w->clientWidth));
        if (params.BackBufferHeight == 0)
            params.BackBufferHeight = static_cast<UINT>(std::max(1, w->clientHeight));
    }
    if (params.BackBufferFormat == D3DFMT_UNKNOWN) {
        if (!params.Windowed) return false;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (params.BackBufferCount == 0) params.BackBufferCount = 1;
    return true;
}

// A full-screen device switches the display to the mode of its back buffer (the nearest one
// the display offers, at the asked refresh rate where there is one; win32::EnterFullScreenMode).
// Where no mode can be set the window stays over the desktop and the presenter scales the picture.
void EnterFullScreenMode(HWND window, const D3DPRESENT_PARAMETERS& params) {
    win32::EnterFullScreenMode(window, static_cast<int>(params.BackBufferWidth),
                               static_cast<int>(params.BackBufferHeight),
                               static_cast<int>(params.FullScreen_RefreshRateInHz));
}

void ClearDepth(float depth) {
    if (GlIsEs())
        glClearDepthf(depth);
    else
        gldesktop::ClearDepth(depth);
}

} // namespace

void DeviceCore::MakeCurrent() const {
    Context->MakeCurrent();
}

Device::Device(IDirect3D9* direct3d, const D3DCAPS9& caps, HWND focusWindow, DWORD behaviorFlags)
    : Caps(caps), PixelShaderConstants(kPixelShaderRegisters * 4, 0.0f) {
    direct3d->AddRef();
    Direct3D = RefPtr<IDirect3D9>(direct3d);
    Creation.AdapterOrdinal = 0;
    Creation.DeviceType = D3DDEVTYPE_HAL;
    Creation.hFocusWindow = focusWindow;
    Creation.BehaviorFlags = behaviorFlags;
}

HRESULT Device::Initialise(const D3DPRESENT_PARAMETERS& params) {
    Params = params;
    HWND window = Params.hDeviceWindow ? Params.hDeviceWindow : Creation.hFocusWindow;
    if (!CompleteParams(Params, window)) return D3DERR_INVALIDCALL;
    // A device shows its frames in its window. Only the headless back end renders off-screen
    // without one; with a display, a window that could not be made (or one that is gone) is
    // an invalid call, as Direct3D answers for a missing focus and device window.
    if (window && !win32::FindWindow(window)) return D3DERR_INVALIDCALL;
    if (platform::GetDisplayBackend() == platform::DisplayBackend::Sdl && !win32::SdlWindow(window))
        return D3DERR_INVALIDCALL;

    std::string error;
    std::shared_ptr<GlContext> context;
    if (SDL_Window* sdl = win32::SdlWindow(window)) {
        if (!Params.Windowed) EnterFullScreenMode(window, Params);
        context = GlContext::CreateForWindow(sdl, error);
    } else
        context = GlContext::CreateSurfaceless(error);
    if (!context) {
        win32::Log("Direct3D device: %s", error.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    Core = std::make_shared<DeviceCore>();
    Core->Context = std::move(context);
    Core->Device = this;
    Core->MakeCurrent();
    SetFixedGlState();

    glGenFramebuffers(1, &DrawFramebuffer);
    glGenFramebuffers(1, &PresentFramebuffer);
    if (!CreateBackBuffer(Params)) return D3DERR_NOTAVAILABLE;

    State.SetDefaults(Params.EnableAutoDepthStencil != FALSE);
    Draw = std::make_unique<Pipeline>(*this);
    RenderTarget = BackBufferSurface.get();
    AttachRenderTarget();
    ResetViewportToTarget();
    Draw->InvalidateAll();
    return D3D_OK;
}

void Device::SetFixedGlState() {
    // Direct3D's rasterisation conventions that GL can be told once.
    glFrontFace(GL_CCW); // Direct3D's clockwise faces, with rows kept top-down (see Device.h)
    // Flat shading takes the first vertex. ES takes the last, and the show's only flat-shaded
    // draws (the shadow volumes' stencil passes) write no colour, so it keeps that.
    if (!GlIsEs()) gldesktop::ProvokeFirstVertex();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

Device::~Device() {
    if (!Core) return;
    Core->MakeCurrent();
    Draw.reset();
    DestroyBackBuffer();
    glDeleteFramebuffers(1, &DrawFramebuffer);
    glDeleteFramebuffers(1, &PresentFramebuffer);
    Core->Device = nullptr;
}

bool Device::CreateBackBuffer(const D3DPRESENT_PARAMETERS& params) {
    const GLsizei width = static_cast<GLsizei>(params.BackBufferWidth);
    const GLsizei height = static_cast<GLsizei>(params.BackBufferHeight);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) return false;

    glGenTextures(1, &BackColour);
    glBindTexture(GL_TEXTURE_2D, BackColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    DepthStencil = 0;
    DepthHasStencil = false;
    if (params.EnableAutoDepthStencil) {
        const DepthFormat depth = DepthFormatFor(params.AutoDepthStencilFormat);
        glGenRenderbuffers(1, &DepthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, DepthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, depth.InternalFormat, width, height);
        DepthHasStencil = depth.HasStencil;
        DepthInternalFormat = depth.InternalFormat;
        DepthWidth = width;
        DepthHeight = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, PresentFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, BackColour, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    const D3DSURFACE_DESC desc = BackBufferDesc(params);
    if (!BackBufferSurface) BackBufferSurface = std::make_unique<Surface>(this, Core, nullptr, 0, desc);
    BackBufferSurface->SetBackBuffer(BackColour, desc);

    // A new back buffer starts as transparent black with depth 1 and stencil 0, so every frame
    // (and every capture) is defined from the first one.
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, BackColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (DepthStencil)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  DepthHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, DepthStencil);
    ClearToTransparentBlack();
    return complete;
}

void Device::ClearToTransparentBlack() {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 0);
    ClearDepth(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (Draw) Draw->InvalidateAll();
}

void Device::DestroyBackBuffer() {
    if (BackColour) glDeleteTextures(1, &BackColour);
    if (DepthStencil) glDeleteRenderbuffers(1, &DepthStencil);
    BackColour = DepthStencil = 0;
    // The stand-in goes with the buffer it stands in for; its contents are no longer wanted.
    if (TargetDepthStencil) glDeleteRenderbuffers(1, &TargetDepthStencil);
    TargetDepthStencil = 0;
    TargetDepthWidth = TargetDepthHeight = 0;
    TargetDepthAttached = false;
    if (CopyFramebuffers[0]) glDeleteFramebuffers(2, CopyFramebuffers);
    CopyFramebuffers[0] = CopyFramebuffers[1] = 0;
}

void Device::AttachRenderTarget() {
    ReturnTargetSizedDepthStencil();
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, RenderTarget->GlTexture(),
                           static_cast<GLint>(RenderTarget->Level()));
    // The back buffer's depth/stencil stays bound whatever the colour target is, as the
    // render-target code expects (GL allows attachments of different sizes; where it does not,
    // a target of another size gets a stand-in of its own size).
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (!DepthStencil) return;
    const auto width = static_cast<std::int32_t>(RenderTarget->Desc().Width);
    const auto height = static_cast<std::int32_t>(RenderTarget->Desc().Height);
    std::uint32_t depth = DepthStencil;
    if (AttachmentsOfOneSize() && (width != DepthWidth || height != DepthHeight))
        depth = TargetSizedDepthStencil(width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              DepthHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depth);
}

std::uint32_t Device::TargetSizedDepthStencil(std::int32_t width, std::int32_t height) {
    if (!TargetDepthStencil || TargetDepthWidth != width || TargetDepthHeight != height) {
        if (!TargetDepthStencil) glGenRenderbuffers(1, &TargetDepthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, TargetDepthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, DepthInternalFormat, width, height);
        TargetDepthWidth = width;
        TargetDepthHeight = height;
    }
    CopyDepthStencil(DepthStencil, TargetDepthStencil, std::min(width, DepthWidth),
                     std::min(height, DepthHeight));
    TargetDepthAttached = true;
    return TargetDepthStencil;
}

void Device::ReturnTargetSizedDepthStencil() {
    if (!TargetDepthAttached) return;
    TargetDepthAttached = false;
    CopyDepthStencil(TargetDepthStencil, DepthStencil, std::min(TargetDepthWidth, DepthWidth),
                     std::min(TargetDepthHeight, DepthHeight));
}

// Rows are kept top-down, so the top-left corner is the rows from 0 up in both buffers. A blit
// copies depth and stencil exactly (same format, same rectangle); only the scissor test applies
// to it, hence off.
void Device::CopyDepthStencil(std::uint32_t from, std::uint32_t to, std::int32_t width, std::int32_t height) {
    if (!CopyFramebuffers[0]) glGenFramebuffers(2, CopyFramebuffers);
    const GLenum attachment = DepthHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, CopyFramebuffers[0]);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, attachment, GL_RENDERBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, CopyFramebuffers[1]);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, to);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height,
                      GL_DEPTH_BUFFER_BIT | (DepthHasStencil ? GL_STENCIL_BUFFER_BIT : 0), GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer);
    if (Draw) Draw->InvalidateAll(); // the scissor test is the pipeline's again
}

void Device::ResetViewportToTarget() {
    const D3DSURFACE_DESC& desc = RenderTarget->Desc();
    Viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    ScissorRect = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (Draw) {
        Draw->ViewportChanged();
        Draw->ScissorChanged();
    }
}

// Frame

HRESULT Device::TestCooperativeLevel() {
    if (!NoticeContextLoss()) return D3D_OK;
    // Not to be reset before the context is back.
    if (Core->Context->State() == ContextState::Lost) return D3DERR_DEVICELOST;
    if (LostPolls > 0) {
        --LostPolls;
        return D3DERR_DEVICELOST;
    }
    return D3DERR_DEVICENOTRESET;
}

void Device::InjectLoss() {
    Lost = true;
    LostPolls = d3d9test::CurrentFaults().LostPollsBeforeNotReset;
}

void Device::SimulateContextLoss(bool lost) {
    Core->Context->SimulateLoss(lost);
}

bool Device::NoticeContextLoss() {
    if (!Lost && Core && Core->Context->State() != ContextState::Live) {
        Lost = true;
        LostPolls = 0;
    }
    return Lost;
}

// The lost context's names are not deleted: they name nothing in the restored one (which would
// only refuse them). Everything is made as at creation, the resources from their CPU copies; a
// render target's content is lost, as it is in Direct3D's default pool.
bool Device::RemakeGlObjects() {
    Core->MakeCurrent();
    SetFixedGlState();
    // The lost context's names are forgotten, not deleted: they belong to no context now.
    BackColour = DepthStencil = 0;
    TargetDepthStencil = 0;
    TargetDepthWidth = TargetDepthHeight = 0;
    TargetDepthAttached = false;
    CopyFramebuffers[0] = CopyFramebuffers[1] = 0;
    glGenFramebuffers(1, &DrawFramebuffer);
    glGenFramebuffers(1, &PresentFramebuffer);
    if (!CreateBackBuffer(Params)) return false;
    Draw->RemakeGlObjects();
    for (GlObjectOwner* owner : Core->Owners)
        owner->RemakeGlObjects();
    AttachRenderTarget();
    Core->Context->ObjectsRemade();
    return true;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = Caps;
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** direct3d) {
    if (!direct3d) return D3DERR_INVALIDCALL;
    Direct3D->AddRef();
    *direct3d = Direct3D.Get();
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (!parameters) return D3DERR_INVALIDCALL;
    *parameters = Creation;
    return D3D_OK;
}

BOOL Device::ShowCursor(BOOL show) {
    // Only a live window has a cursor; the answer is the previous visibility, as documented.
    if (!Core->Context->Window()) return FALSE;
    return win32::ShowSystemCursor(show != FALSE) ? TRUE : FALSE;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* presentationParameters) {
    if (!presentationParameters) return D3DERR_INVALIDCALL;
    d3d9test::Faults& faults = d3d9test::CurrentFaults();
    if (faults.FailReset > 0) {
        --faults.FailReset;
        return D3DERR_DEVICELOST;
    }
    const ContextState context = Core->Context->State();
    if (context == ContextState::Lost) return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS params = *presentationParameters;
    HWND window = params.hDeviceWindow ? params.hDeviceWindow : Creation.hFocusWindow;
    if (!CompleteParams(params, window)) return D3DERR_INVALIDCALL;
    Core->MakeCurrent();
    if (context == ContextState::Restored && !RemakeGlObjects()) return D3DERR_DEVICELOST;

    // Unlike Direct3D, every resource and the whole state survive (the engine re-creates
    // nothing after a reset). Only a back buffer of another size or kind is made anew.
    const bool sameBuffer = params.BackBufferWidth == Params.BackBufferWidth &&
                            params.BackBufferHeight == Params.BackBufferHeight &&
                            params.EnableAutoDepthStencil == Params.EnableAutoDepthStencil &&
                            params.AutoDepthStencilFormat == Params.AutoDepthStencilFormat;
    if (!sameBuffer) {
        DestroyBackBuffer();
        if (!CreateBackBuffer(params)) return D3DERR_DEVICELOST;
        AttachRenderTarget();
        if (RenderTarget == BackBufferSurface.get()) ResetViewportToTarget();
    } else {
        const D3DSURFACE_DESC desc = BackBufferDesc(params);
        BackBufferSurface->SetBackBuffer(BackColour, desc);
    }
    Params = params;
    *presentationParameters = params;
    Lost = false;
    LostPolls = 0;
    InScene = false;
    Draw->InvalidateAll();
    return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    if (LossScheduled) {
        LossScheduled = false;
        InjectLoss();
    }
    if (NoticeContextLoss()) return D3DERR_DEVICELOST; // a lost device shows nothing
    if (platform::GetDrawMode() == platform::DrawMode::Drawless) {
        // Nothing to show or read: the hook only learns that a frame has gone by.
        platform::CallFrameHook(static_cast<int>(Params.BackBufferWidth),
                                static_cast<int>(Params.BackBufferHeight), nullptr);
        return D3D_OK;
    }
    Core->MakeCurrent();
    OfferToFrameHook();
    PresentToWindow();
    // The back buffer keeps its contents: the show relies on pictures drawn only in its first
    // frames staying, and a kept buffer makes every frame defined.
    return D3D_OK;
}

void Device::OfferToFrameHook() {
    if (!platform::HasFrameHook()) return;
    const int width = static_cast<int>(Params.BackBufferWidth);
    const int height = static_cast<int>(Params.BackBufferHeight);
    // One buffer for every frame: the read overwrites all of it.
    std::vector<std::uint8_t>& pixels = FramePixels;
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    {
        profile::Scope wait(profile::Zone::Wait); // the read waits for every queued draw
        glBindFramebuffer(GL_READ_FRAMEBUFFER, PresentFramebuffer);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer);
    }
    // The screen shows no alpha: a back buffer without an alpha channel hands over opaque pixels.
    if (Params.BackBufferFormat != D3DFMT_A8R8G8B8 && Params.BackBufferFormat != D3DFMT_A1R5G5B5)
        MakeOpaque(pixels);
    platform::CallFrameHook(width, height, pixels.data());
}

void Device::PresentToWindow() {
    profile::Scope wait(profile::Zone::Wait);
    GlContext& context = *Core->Context;
    if (!context.Window()) return;
    int drawableWidth = 0, drawableHeight = 0;
    context.DrawableSize(drawableWidth, drawableHeight);
    const GLint width = static_cast<GLint>(Params.BackBufferWidth);
    const GLint height = static_cast<GLint>(Params.BackBufferHeight);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, PresentFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Rows are kept top-down; the window's row 0 is at the bottom, hence the flipped target.
    const bool sameSize = drawableWidth == width && drawableHeight == height;
    glBlitFramebuffer(0, 0, width, height, 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    // A window presents with D3DPRESENT_INTERVAL_DEFAULT, which Direct3D treats as one retrace.
    context.SetSwapInterval(Params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    context.SwapWindow();
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer);
    Draw->InvalidateAll();
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE,
                              IDirect3DSurface9** surface) {
    if (!surface || swapChain != 0 || backBuffer != 0) return D3DERR_INVALIDCALL;
    BackBufferSurface->AddRef();
    *surface = BackBufferSurface.get();
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    if (InScene) return D3DERR_INVALIDCALL;
    NoticeContextLoss(); // so that the frame draws nothing into a context that has gone
    InScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!InScene) return D3DERR_INVALIDCALL;
    InScene = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !DepthStencil) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !DepthHasStencil) return D3DERR_INVALIDCALL;
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    if (Lost || platform::GetDrawMode() == platform::DrawMode::Drawless) return D3D_OK;
    Core->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     ((color >> 24) & 0xFF) / 255.0f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        ClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    if (mask == 0) return D3D_OK;

    // Clear works on the viewport, or on the given rectangles clipped to it, and with the scissor
    // test on only within the scissor rectangle.
    LONG vx1 = static_cast<LONG>(Viewport.X), vy1 = static_cast<LONG>(Viewport.Y);
    LONG vx2 = vx1 + static_cast<LONG>(Viewport.Width), vy2 = vy1 + static_cast<LONG>(Viewport.Height);
    if (State.RenderStates[D3DRS_SCISSORTESTENABLE]) {
        vx1 = std::max(vx1, ScissorRect.left);
        vy1 = std::max(vy1, ScissorRect.top);
        vx2 = std::min(vx2, ScissorRect.right);
        vy2 = std::min(vy2, ScissorRect.bottom);
    }
    glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max(x1, vx1);
        y1 = std::max(y1, vy1);
        x2 = std::min(x2, vx2);
        y2 = std::min(y2, vy2);
        if (x2 <= x1 || y2 <= y1) return;
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    };
    if (count == 0) {
        clearRect(vx1, vy1, vx2, vy2);
    } else {
        for (DWORD i = 0; i < count; ++i)
            clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    Draw->InvalidateAll();
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget) {
    if (renderTargetIndex != 0 || !renderTarget) return D3DERR_INVALIDCALL;
    auto* surface = static_cast<Surface*>(renderTarget);
    if (!(surface->Desc().Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    Core->MakeCurrent();
    RenderTarget = surface;
    if (Texture* texture = surface->Owner()) {
        texture->AddRef();
        RenderTargetTexture = RefPtr<IDirect3DTexture9>(texture);
    } else {
        RenderTargetTexture = nullptr;
    }
    AttachRenderTarget();
    // Setting a render target resets the viewport to the whole target, as documented.
    ResetViewportToTarget();
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** renderTarget) {
    if (renderTargetIndex != 0 || !renderTarget) return D3DERR_INVALIDCALL;
    RenderTarget->AddRef();
    *renderTarget = RenderTarget;
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& desc = RenderTarget->Desc();
    if (viewport->Width == 0 || viewport->Height == 0 || viewport->X + viewport->Width > desc.Width ||
        viewport->Y + viewport->Height > desc.Height)
        return D3DERR_INVALIDCALL;
    Viewport = *viewport;
    Draw->ViewportChanged();
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = Viewport;
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    // It may be larger than the viewport, never than the render target; an empty one is allowed.
    const D3DSURFACE_DESC& desc = RenderTarget->Desc();
    if (rect->left < 0 || rect->top < 0 || rect->right < rect->left || rect->bottom < rect->top ||
        rect->right > static_cast<LONG>(desc.Width) || rect->bottom > static_cast<LONG>(desc.Height))
        return D3DERR_INVALIDCALL;
    ScissorRect = *rect;
    Draw->ScissorChanged();
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = ScissorRect;
    return D3D_OK;
}

// Resources

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width > Caps.MaxTextureWidth || height > Caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    Core->MakeCurrent();
    const HRESULT hr = Texture::Create(Core, width, height, levels, usage, format, pool, texture);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer);
    if (Draw) Draw->TextureBindingsLost(); // creation bound the new texture on unit 0
    return hr;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** vertexBuffer, HANDLE*) {
    if (!vertexBuffer) return D3DERR_INVALIDCALL;
    *vertexBuffer = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    Core->MakeCurrent();
    const D3DVERTEXBUFFER_DESC desc{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    auto buffer = std::make_unique<VertexBuffer>(Core, desc);
    *vertexBuffer = buffer.release(); // the caller's reference
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** indexBuffer, HANDLE*) {
    if (!indexBuffer) return D3DERR_INVALIDCALL;
    *indexBuffer = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    Core->MakeCurrent();
    const D3DINDEXBUFFER_DESC desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    auto buffer = std::make_unique<IndexBuffer>(Core, desc);
    *indexBuffer = buffer.release(); // the caller's reference
    return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    PixelShaderCode code;
    if (!DecodePixelShaderCode(function, code)) return D3DERR_INVALIDCALL;
    Core->MakeCurrent();
    if (!Pipeline::FragmentCompiles(code)) return D3DERR_INVALIDCALL;
    auto made = std::make_unique<PixelShader>(Core, std::move(code), NextShaderSerial++);
    *shader = made.release(); // the caller's reference
    return D3D_OK;
}

// Readback for the frame hook's callers and the tests.

std::vector<std::uint8_t> Device::ReadSurface(Surface* surface) {
    const D3DSURFACE_DESC& desc = surface->Desc();
    if (!(desc.Usage & D3DUSAGE_RENDERTARGET) && surface->Owner() == nullptr) return {};
    Core->MakeCurrent();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->GlTexture(),
                           static_cast<GLint>(surface->Level()));
    glReadPixels(0, 0, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height), GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer);
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

std::size_t Device::CachedPrograms() const {
    return Draw->CachedPrograms();
}

std::vector<std::uint8_t> Device::ReadStencil() {
    if (!DepthHasStencil) return {};
    Core->MakeCurrent();
    const GLsizei width = static_cast<GLsizei>(Params.BackBufferWidth);
    const GLsizei height = static_cast<GLsizei>(Params.BackBufferHeight);
    std::vector<std::uint8_t> values(static_cast<std::size_t>(width) * height);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer);
    if (GlIsEs()) {
        values = ReadStencilThroughColour(DepthStencil, width, height);
        Draw->InvalidateAll();
        return values;
    }
    gldesktop::ReadStencil(width, height, values.data());
    return values;
}

} // namespace d3d9
