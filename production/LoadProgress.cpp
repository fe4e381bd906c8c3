/*
 * Draws a loading bar on the live window while loading runs and clears it away afterwards.
 * TLoadProgress measures time from its construction. Show and Pause call Draw only in an SDL
 * window with a device, once MomentMs has passed. Each Draw wraps its clears and the present in a
 * TOnBackBuffer, which points clears at the whole back buffer and then puts the caller's target,
 * viewport and scissor back. Finish clears the colour once after any present, so the first frame
 * starts as it would without the bar.
 */
#include "production/LoadProgress.h"

#include "d3d9/RefPtr.h"
#include "win32/Platform.h"
#include "win32/win32.h"

#include <algorithm>

namespace {

constexpr D3DCOLOR Track = 0xFF303030;
constexpr D3DCOLOR Filled = 0xFFB0B0B0;

// Whatever loading left set, clears while this lives reach the whole back buffer; the render
// target, viewport and scissor test are put back afterwards.
class TOnBackBuffer {
public:
    // The current state is read before anything changes. If GetBackBuffer fails, Back stays null,
    // Valid answers false, and the destructor only writes back the values it read.
    explicit TOnBackBuffer(IDirect3DDevice9* Device) : Device(Device) {
        Device->GetViewport(&Viewport);
        Device->GetRenderState(D3DRS_SCISSORTESTENABLE, &Scissor);
        Device->GetScissorRect(&ScissorRect);
        Device->GetRenderTarget(0, Target.ReleaseAndGetAddressOf());
        if (FAILED(Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, Back.ReleaseAndGetAddressOf())))
            return;
        Back->GetDesc(&Desc);
        // The target is switched only when it is not already the back buffer; the destructor
        // restores it under the same test.
        if (Target.Get() != Back.Get()) Device->SetRenderTarget(0, Back.Get());
        const D3DVIEWPORT9 Whole{0, 0, Desc.Width, Desc.Height, 0.0f, 1.0f};
        Device->SetViewport(&Whole);
        Device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    }
    ~TOnBackBuffer() {
        if (Target && Target.Get() != Back.Get()) Device->SetRenderTarget(0, Target.Get());
        Device->SetViewport(&Viewport);
        Device->SetScissorRect(&ScissorRect);
        Device->SetRenderState(D3DRS_SCISSORTESTENABLE, Scissor);
    }
    TOnBackBuffer(const TOnBackBuffer&) = delete;
    TOnBackBuffer& operator=(const TOnBackBuffer&) = delete;

    bool Valid() const { return Back != nullptr; }
    LONG Width() const { return static_cast<LONG>(Desc.Width); }
    LONG Height() const { return static_cast<LONG>(Desc.Height); }

private:
    IDirect3DDevice9* Device;
    RefPtr<IDirect3DSurface9> Target, Back;
    D3DSURFACE_DESC Desc{};
    D3DVIEWPORT9 Viewport{};
    DWORD Scissor = FALSE;
    RECT ScissorRect{};
};

} // namespace

// A null device or any backend other than SDL makes LiveWindow false, so Show, Pause and Finish
// never draw or present.
TLoadProgress::TLoadProgress(IDirect3DDevice9* Device)
    : Device(Device), StartMs(timeGetTime()),
      LiveWindow(Device && platform::GetDisplayBackend() == platform::DisplayBackend::Sdl) {}

bool TLoadProgress::Due() const {
    // Unsigned subtraction keeps the elapsed time right even when timeGetTime wraps between start
    // and now.
    return LiveWindow && timeGetTime() - StartMs >= MomentMs;
}

void TLoadProgress::Show(float Fraction) {
    // A present may wait for the display's refresh: loading is not held up for more of them.
    if (!Due() || (Presented && timeGetTime() - LastShownMs < MinIntervalMs)) return;
    Draw(Fraction);
}

void TLoadProgress::Draw(float Fraction) {
    TOnBackBuffer OnBack(Device);
    if (!OnBack.Valid()) return;
    const LONG Width = OnBack.Width(), Height = OnBack.Height();
    // Half the width, centred, a hundredth of the height (at least 2 pixels) thick.
    const LONG Thickness = std::max<LONG>(2, Height / 100);
    const LONG Left = Width / 4, Right = Width - Width / 4, Top = (Height - Thickness) / 2;
    const LONG Reached =
        Left + static_cast<LONG>(static_cast<float>(Right - Left) * std::clamp(Fraction, 0.0f, 1.0f));
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const D3DRECT TrackRect{Left, Top, Right, Top + Thickness};
    Device->Clear(1, &TrackRect, D3DCLEAR_TARGET, Track, 1.0f, 0);
    // At Fraction 0, Reached equals Left, so no empty rectangle is cleared.
    if (Reached > Left) {
        const D3DRECT FilledRect{Left, Top, Reached, Top + Thickness};
        Device->Clear(1, &FilledRect, D3DCLEAR_TARGET, Filled, 1.0f, 0);
    }
    Device->Present(nullptr, nullptr, nullptr, nullptr);
    Presented = true;
    LastShownMs = timeGetTime();
}

void TLoadProgress::Pause(std::uint32_t Ms) {
    if (!LiveWindow) {
        Sleep(Ms);
        return;
    }
    // EndMs is fixed first, so time spent drawing comes out of the Ms total. For example, Ms 1000
    // at Elapsed 100 sleeps 200, draws the full bar, then sleeps about 800.
    const std::uint32_t EndMs = timeGetTime() + Ms;
    const std::uint32_t Elapsed = timeGetTime() - StartMs;
    if (Elapsed < MomentMs) Sleep(std::min(Ms, MomentMs - Elapsed));
    if (Due()) Draw(1.0f);
    // The signed cast turns an overrun past EndMs into a negative value, so no sleep follows.
    const std::int32_t Left = static_cast<std::int32_t>(EndMs - timeGetTime());
    if (Left > 0) Sleep(static_cast<DWORD>(Left));
}

void TLoadProgress::Finish() {
    if (!Presented) return;
    // Clearing the flag makes a second Finish do nothing.
    Presented = false;
    // The bar's clears touched the colour only.
    TOnBackBuffer OnBack(Device);
    // The back buffer is cleared without presenting, so the window keeps the last bar until the
    // show's first frame.
    if (OnBack.Valid()) Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
}
