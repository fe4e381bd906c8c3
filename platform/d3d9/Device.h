// The device: frame services, state, resources and drawing over one GL context. The back buffer
// is an off-screen framebuffer (colour texture + depth/stencil renderbuffer); Present copies it
// to the window with rows flipped and offers it to the frame hook. A draw-less device
// (DrawMode.h) does all of this but the pixel work.
//
// Orientation: GL rows are kept in Direct3D's order (row 0 at the top) in every framebuffer and
// texture, so texture row 0 is v = 0 everywhere; the generated vertex program negates y once,
// and only the presenter flips rows (for the window). With rows kept this way the clockwise
// front faces of Direct3D are GL's counter-clockwise ones.
#pragma once

#include "d3d9/DeviceState.h"
#include "d3d9/RefCounted.h"
#include "d3d9/RefPtr.h"
#include "d3d9/Resources.h"

#include <array>
#include <memory>
#include <vector>

namespace d3d9 {

class Pipeline;

class Device final : public RefCounted<IDirect3DDevice9> {
public:
    Device(IDirect3D9* direct3d, const D3DCAPS9& caps, HWND focusWindow, DWORD behaviorFlags);
    ~Device() override;

    // Makes the context and the back buffer; D3DERR_NOTAVAILABLE with no GL context for the window.
    HRESULT Initialise(const D3DPRESENT_PARAMETERS& params);

    // Frame
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget) override;
    HRESULT GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** renderTarget) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    // With D3DRS_SCISSORTESTENABLE only the rectangle's pixels are drawn or cleared. It lies
    // within the render target; SetRenderTarget resets it to the whole target.
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;

    // Resources
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;

    // State
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                            UINT stride) override;
    HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData, UINT* offsetInBytes,
                            UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** indexData) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* constantData,
                                    UINT vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT startRegister, float* constantData, UINT vector4fCount) override;

    // Drawing
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                            const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                   const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override;

    // For the stand-in's own test controls and readback.
    void InjectLoss();
    void SimulateContextLoss(bool lost);
    void ScheduleLoss() { LossScheduled = true; }
    std::vector<std::uint8_t> ReadStencil();
    std::vector<std::uint8_t> ReadSurface(Surface* surface);
    std::size_t CachedPrograms() const;

private:
    friend class Pipeline;

    bool CreateBackBuffer(const D3DPRESENT_PARAMETERS& params);
    void DestroyBackBuffer();
    // Attaches the current render target (and the back buffer's depth/stencil) to the draw
    // framebuffer.
    void AttachRenderTarget();
    // Where attachments must be of one size (AttachmentsOfOneSize): the depth/stencil buffer a
    // render target of another size draws with, standing in for the back buffer's top-left corner
    // (which Direct3D uses for a smaller target). Its contents are copied from that corner when it
    // is attached and back when it is detached, so both stay one buffer as far as drawing can tell.
    std::uint32_t TargetSizedDepthStencil(std::int32_t width, std::int32_t height);
    void ReturnTargetSizedDepthStencil();
    void CopyDepthStencil(std::uint32_t from, std::uint32_t to, std::int32_t width, std::int32_t height);
    // The viewport and the scissor rectangle become the whole render target.
    void ResetViewportToTarget();
    void PresentToWindow();
    void OfferToFrameHook();
    void ClearToTransparentBlack();
    // The GL state the device sets once, in a new context and in a restored one.
    void SetFixedGlState();
    // A context that lost its objects makes the device lost (answers whether it is).
    bool NoticeContextLoss();
    // Every GL object of the device and its resources, made again in the restored context.
    bool RemakeGlObjects();

    RefPtr<IDirect3D9> Direct3D;
    D3DCAPS9 Caps;
    D3DDEVICE_CREATION_PARAMETERS Creation{};
    D3DPRESENT_PARAMETERS Params{};
    std::shared_ptr<DeviceCore> Core;

    // Back buffer
    std::uint32_t BackColour = 0;   // GL texture
    std::uint32_t DepthStencil = 0; // GL renderbuffer, 0 without an automatic depth buffer
    bool DepthHasStencil = false;
    std::uint32_t DepthInternalFormat = 0;
    std::int32_t DepthWidth = 0, DepthHeight = 0;
    // The stand-in depth/stencil of a render target of another size (TargetSizedDepthStencil), its
    // size, whether it is attached now, and the framebuffers its contents are copied through.
    std::uint32_t TargetDepthStencil = 0;
    std::int32_t TargetDepthWidth = 0, TargetDepthHeight = 0;
    bool TargetDepthAttached = false;
    std::uint32_t CopyFramebuffers[2] = {0, 0};
    std::uint32_t DrawFramebuffer = 0;
    std::uint32_t PresentFramebuffer = 0;
    std::unique_ptr<Surface> BackBufferSurface;

    // Render target: the back buffer surface (held by no reference, it is part of the device) or
    // a texture level, whose texture is held while it is bound.
    Surface* RenderTarget = nullptr;
    RefPtr<IDirect3DTexture9> RenderTargetTexture;
    D3DVIEWPORT9 Viewport{};
    RECT ScissorRect{};

    DeviceState State;
    std::array<RefPtr<IDirect3DBaseTexture9>, kMaxSamplers> Textures;
    RefPtr<IDirect3DVertexBuffer9> Stream;
    UINT StreamOffset = 0;
    UINT StreamStride = 0;
    RefPtr<IDirect3DIndexBuffer9> Indices;
    RefPtr<IDirect3DPixelShader9> BoundPixelShader;
    std::vector<std::uint8_t> FramePixels; // the frame hook's picture, kept from frame to frame
    std::vector<float> PixelShaderConstants;
    std::uint32_t NextShaderSerial = 1;

    bool InScene = false;
    bool Lost = false;
    bool LossScheduled = false;
    int LostPolls = 0;
    std::unique_ptr<Pipeline> Draw;
};

} // namespace d3d9
