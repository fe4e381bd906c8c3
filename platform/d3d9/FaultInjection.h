// Test controls of the Direct3D stand-in: make device creation fail, refuse formats, lose the
// device, fail Reset, and see what device creation was asked for. For tests only; the system
// never includes this header.
#pragma once

#include "d3d9/d3d9.h"

#include <optional>
#include <vector>

namespace d3d9test {

struct Faults {
    bool FailDirect3DCreate = false; // Direct3DCreate9 answers null
    int FailCreateDevice = 0;        // this many CreateDevice calls fail (D3DERR_NOTAVAILABLE)
    int FailGetDeviceCaps = 0;       // this many IDirect3D9::GetDeviceCaps calls fail
    bool NoStencilFormats = false;   // CheckDeviceFormat refuses every depth format with stencil
    // When set, CheckDeviceFormat accepts exactly these depth formats.
    std::optional<std::vector<D3DFORMAT>> DepthFormats;
    int FailReset = 0; // this many Reset calls fail (D3DERR_DEVICELOST)
    // After an injected loss, TestCooperativeLevel answers D3DERR_DEVICELOST this many times
    // before D3DERR_DEVICENOTRESET.
    int LostPollsBeforeNotReset = 0;
    // When set, the adapter lists exactly these display modes (in this order).
    std::optional<std::vector<D3DDISPLAYMODE>> DisplayModes;
    // When set, the capabilities report this pixel shader version.
    std::optional<DWORD> PixelShaderVersion;
    // When set, the adapter and the devices created from then on report (and enforce) this
    // largest texture width and height: a small card without a huge test picture.
    std::optional<DWORD> MaxTextureSize;
};

// The faults in force; tests change them directly and call ClearFaults when done.
Faults& CurrentFaults();
void ClearFaults();

// The next Present of the device returns D3DERR_DEVICELOST; the device stays lost until Reset.
void LoseDevice(IDirect3DDevice9* device);
// The device's GL context loses every object, as a browser takes a page's WebGL context away:
// the device is lost from its next BeginScene, Present or TestCooperativeLevel and cannot be
// reset until RestoreContext gives the context back, empty; Reset then makes every GL object
// again. (The old objects stay in the native context, unused.)
void LoseContext(IDirect3DDevice9* device);
void RestoreContext(IDirect3DDevice9* device);

struct CreateDeviceCall {
    DWORD BehaviorFlags = 0;
    D3DPRESENT_PARAMETERS PresentParams{};
    HRESULT Result = 0;
};
// Every CreateDevice call since the last ClearFaults, in order.
const std::vector<CreateDeviceCall>& CreateDeviceLog();
// How many generated programs the device has cached.
std::size_t CachedProgramCount(IDirect3DDevice9* device);

// Used by the stand-in itself.
void RecordCreateDevice(const CreateDeviceCall& call);

} // namespace d3d9test
