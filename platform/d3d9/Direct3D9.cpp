// IDirect3D9: the adapter (capabilities, formats, display modes) and device creation.
#include "d3d9/Caps.h"
#include "d3d9/Device.h"
#include "d3d9/FaultInjection.h"
#include "d3d9/Formats.h"
#include "d3d9/RefCounted.h"
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace d3d9 {
namespace {

// The formats that carry stencil bits; DepthFormatAvailable rejects these when the faults set
// NoStencilFormats.
bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D24S8 || format == D3DFMT_D24FS8 || format == D3DFMT_D24X4S4 ||
           format == D3DFMT_D15S1;
}

// Modes offered where no display can be asked (headless): the common 4:3 and wide sizes.
const D3DDISPLAYMODE kHeadlessModes[] = {
    {640, 480, 60, D3DFMT_X8R8G8B8},  {800, 600, 60, D3DFMT_X8R8G8B8},   {1024, 768, 60, D3DFMT_X8R8G8B8},
    {1280, 720, 60, D3DFMT_X8R8G8B8}, {1280, 1024, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 60, D3DFMT_X8R8G8B8},
};

// Single-adapter IDirect3D9 built from the AdapterInfo probed at creation. Every call that takes
// an adapter accepts only 0, and the faults from CurrentFaults can replace the caps, depth formats
// and display modes or make calls fail.
class Direct3D9 final : public RefCounted<IDirect3D9> {
public:
    explicit Direct3D9(AdapterInfo info) : Info(std::move(info)) {}

    UINT GetAdapterCount() override { return 1; }

    // The flags argument is ignored. After zeroing, only the three strings are filled, so numeric
    // fields such as the vendor and device IDs stay zero.
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override {
        if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
        *identifier = {};
        auto copy = [](char* to, std::size_t size, const std::string& text) {
            text.copy(to, size - 1); // the rest stays zero: always terminated
        };
        copy(identifier->Driver, sizeof identifier->Driver, Info.Vendor);
        copy(identifier->Description, sizeof identifier->Description, Info.Renderer);
        copy(identifier->DeviceName, sizeof identifier->DeviceName, "\\\\.\\DISPLAY1");
        return D3D_OK;
    }

    // Counts the same list that EnumAdapterModes indexes; ModesFor rebuilds it on every call, so a
    // count and the enumeration after it agree only while the display's modes stay the same.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        if (adapter != 0) return 0;
        return static_cast<UINT>(ModesFor(format).size());
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                             D3DDISPLAYMODE* displayMode) override {
        if (adapter != 0 || !displayMode) return D3DERR_INVALIDCALL;
        const std::vector<D3DDISPLAYMODE>& modes = ModesFor(format);
        if (mode >= modes.size()) return D3DERR_INVALIDCALL;
        *displayMode = modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override {
        if (adapter != 0 || !displayMode) return D3DERR_INVALIDCALL;
        *displayMode = {static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN)),
                        static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN)), 60, D3DFMT_X8R8G8B8};
        // The screen metrics at 60 Hz and 32 bits are the fallback. A desktop mode, when one can
        // be read, replaces them, with 16 bits per pixel reported as R5G6B5 and any other depth as
        // X8R8G8B8.
        win32::DisplayMode desktop;
        if (win32::DesktopMode(desktop)) {
            *displayMode = {static_cast<UINT>(desktop.width), static_cast<UINT>(desktop.height),
                            static_cast<UINT>(desktop.refreshRate), FormatOf(desktop.bitsPerPixel)};
        }
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
        if (adapter != 0 || deviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        // Only these three adapter formats are accepted; the check format is then judged on its
        // own.
        if (adapterFormat != D3DFMT_X8R8G8B8 && adapterFormat != D3DFMT_R5G6B5 &&
            adapterFormat != D3DFMT_X1R5G5B5)
            return D3DERR_NOTAVAILABLE;
        // A depth-stencil query is settled by the depth format list and never reaches the texture
        // table. Other usages are checked only for the render-target flag, so any further usage
        // bits pass.
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            if (resourceType != D3DRTYPE_SURFACE && resourceType != D3DRTYPE_TEXTURE)
                return D3DERR_NOTAVAILABLE;
            return DepthFormatAvailable(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        const TextureFormat* format = FindTextureFormat(checkFormat);
        if (!format) return D3DERR_NOTAVAILABLE;
        if ((usage & D3DUSAGE_RENDERTARGET) && !format->RenderTarget) return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override {
        if (adapter != 0 || deviceType != D3DDEVTYPE_HAL || !caps) return D3DERR_INVALIDCALL;
        d3d9test::Faults& faults = d3d9test::CurrentFaults();
        // Each call made while the counter is positive fails and uses one up, e.g. a count of 2
        // makes the first two calls fail and the third succeed.
        if (faults.FailGetDeviceCaps > 0) {
            --faults.FailGetDeviceCaps;
            return D3DERR_NOTAVAILABLE;
        }
        *caps = WithTextureLimit(Info.Caps);
        if (faults.PixelShaderVersion) caps->PixelShaderVersion = *faults.PixelShaderVersion;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** returned) override {
        // The parameters are copied before Create writes its completed ones back, so the log keeps
        // what the caller passed; failed calls are logged too.
        d3d9test::CreateDeviceCall call;
        call.BehaviorFlags = behaviorFlags;
        if (params) call.PresentParams = *params;
        call.Result = Create(adapter, deviceType, focusWindow, behaviorFlags, params, returned);
        d3d9test::RecordCreateDevice(call);
        return call.Result;
    }

private:
    static D3DCAPS9 WithTextureLimit(D3DCAPS9 caps) {
        // A fault limit replaces the width, height and aspect-ratio limits with that one value.
        if (const auto& limit = d3d9test::CurrentFaults().MaxTextureSize)
            caps.MaxTextureWidth = caps.MaxTextureHeight = caps.MaxTextureAspectRatio = *limit;
        return caps;
    }

    HRESULT Create(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** returned) {
        if (!returned || !params || adapter != 0 || deviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        *returned = nullptr;
        d3d9test::Faults& faults = d3d9test::CurrentFaults();
        if (faults.FailCreateDevice > 0) {
            --faults.FailCreateDevice;
            return D3DERR_NOTAVAILABLE;
        }
        // p & (p - 1) clears the lowest set bit, so it is zero only when a single flag is present;
        // software plus hardware leaves a bit and is rejected.
        const DWORD processing =
            behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                             D3DCREATE_MIXED_VERTEXPROCESSING);
        // Exactly one vertex-processing flag, as Direct3D demands.
        if (processing == 0 || (processing & (processing - 1)) != 0) return D3DERR_INVALIDCALL;
        // The depth format is rejected only when it is neither in the available list nor a depth
        // format at all.
        if (params->EnableAutoDepthStencil && !DepthFormatAvailable(params->AutoDepthStencilFormat) &&
            !IsDepthFormat(params->AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;
        // Owned by the unique_ptr until it is released below, so a failed Initialise destroys the
        // device.
        auto device = std::make_unique<Device>(this, WithTextureLimit(Info.Caps), focusWindow, behaviorFlags);
        const HRESULT hr = device->Initialise(*params);
        if (FAILED(hr)) return hr;
        // Direct3D writes the completed parameters back (the window's size, one buffer).
        D3DPRESENT_PARAMETERS completed = *params;
        D3DSURFACE_DESC back{};
        IDirect3DSurface9* surface = nullptr;
        // If the back buffer cannot be read, params is written back unchanged.
        if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface))) {
            surface->GetDesc(&back);
            surface->Release();
            completed.BackBufferWidth = back.Width;
            completed.BackBufferHeight = back.Height;
            completed.BackBufferFormat = back.Format;
            if (completed.BackBufferCount == 0) completed.BackBufferCount = 1;
        }
        *params = completed;
        *returned = device.release(); // the caller's reference
        return D3D_OK;
    }

    bool DepthFormatAvailable(D3DFORMAT format) const {
        const d3d9test::Faults& faults = d3d9test::CurrentFaults();
        // The stencil fault applies before the list lookup, so it holds even for formats an
        // injected list names.
        if (faults.NoStencilFormats && HasStencil(format)) return false;
        const std::vector<D3DFORMAT>& formats =
            faults.DepthFormats ? *faults.DepthFormats : Info.DepthFormats;
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    }

    static D3DFORMAT FormatOf(int bitsPerPixel) {
        return bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    }

    // Display 0's modes of one format, in Direct3D's order: ascending size, then refresh rate.
    const std::vector<D3DDISPLAYMODE>& ModesFor(D3DFORMAT format) {
        Modes.clear();
        // Any other format has no modes; Modes is cleared first, so a stale list is never
        // returned.
        if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5) return Modes;
        if (const auto& injected = d3d9test::CurrentFaults().DisplayModes) {
            // Injected modes are returned as given, before the sort and de-duplication below.
            Modes = *injected;
            return Modes;
        }
        if (std::vector<win32::DisplayMode> offered; win32::DisplayModes(offered)) {
            for (const win32::DisplayMode& mode : offered) {
                // For X8R8G8B8 every offered mode is kept and labelled X8R8G8B8; for R5G6B5 only
                // the 16-bit modes are kept.
                if (FormatOf(mode.bitsPerPixel) != format && format == D3DFMT_R5G6B5) continue;
                Modes.push_back({static_cast<UINT>(mode.width), static_cast<UINT>(mode.height),
                                 static_cast<UINT>(mode.refreshRate), format});
            }
        } else if (format == D3DFMT_X8R8G8B8) {
            // With no display list, only X8R8G8B8 gets the headless modes; R5G6B5 stays empty.
            Modes.assign(std::begin(kHeadlessModes), std::end(kHeadlessModes));
        }
        auto key = [](const D3DDISPLAYMODE& m) { return std::make_tuple(m.Width, m.Height, m.RefreshRate); };
        std::sort(Modes.begin(), Modes.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
        // After sorting, modes with equal width, height and refresh rate sit together, so unique
        // drops the repeats, e.g. 800x600 at 60 Hz offered at both 16 and 32 bits becomes one
        // entry.
        Modes.erase(std::unique(Modes.begin(), Modes.end(),
                                [&](const auto& a, const auto& b) { return key(a) == key(b); }),
                    Modes.end());
        return Modes;
    }

    AdapterInfo Info;
    // Scratch list rebuilt by ModesFor; the reference it returns stays valid until the next call.
    std::vector<D3DDISPLAYMODE> Modes;
};

} // namespace
} // namespace d3d9

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // The top bit of the version is masked off before the comparison with D3D_SDK_VERSION.
    if ((sdkVersion & 0x7FFFFFFF) != D3D_SDK_VERSION) return nullptr;
    if (d3d9test::CurrentFaults().FailDirect3DCreate) return nullptr;
    d3d9::AdapterInfo info;
    std::string error;
    // A probe failure is logged with its message and, like the fault above, yields null.
    if (!d3d9::ProbeAdapter(info, error)) {
        win32::Log("Direct3DCreate9: %s", error.c_str());
        return nullptr;
    }
    return std::make_unique<d3d9::Direct3D9>(std::move(info)).release(); // the caller's reference
}
