#include "engine/kreEngine.h"

#include "profile/Zones.h"

#include "engine/kreD3D.h"
#include "models/kreModells.h"

#include <string>

std::unique_ptr<TkreEngine> Engine;
bool AppActive = false;

namespace {

// Clears InFrame however the scene section ends, also when a callback throws.
class InFrameGuard {
public:
    explicit InFrameGuard(bool& Flag) : Flag(Flag) { Flag = true; }
    ~InFrameGuard() { Flag = false; }
    InFrameGuard(const InFrameGuard&) = delete;
    InFrameGuard& operator=(const InFrameGuard&) = delete;

private:
    bool& Flag;
};

// Frames per second over the measured span, rounded to the nearest integer with ties to even.
std::uint32_t RoundedRate(std::uint32_t Frames, std::uint32_t SpanMs) {
    const std::uint64_t numerator = std::uint64_t{Frames} * 1000u;
    std::uint64_t quotient = numerator / SpanMs;
    const std::uint64_t twiceRemainder = 2 * (numerator % SpanMs);
    if (twiceRemainder > SpanMs || (twiceRemainder == SpanMs && (quotient & 1u))) ++quotient;
    return static_cast<std::uint32_t>(quotient);
}

} // namespace

TkreEngine::TkreEngine(HWND ParentWindow, std::int32_t Width, std::int32_t Height, std::int32_t RefreshRate,
                       bool TrueColor, const std::string& Caption, TkreFrameProc OnUpdate, TkreFrameProc OnRender,
                       bool FullScreen, bool HardwareVertexProcessing, bool DepthBuffer, bool StencilBuffer,
                       bool VSync, bool RequireVertexShader2, std::int32_t MultiSampleType, DWORD WindowStyle) {
    ShadowVolume.reset();
    CursorVisible = true;
    DeviceLost = false;
    MediaPlayers = std::make_unique<std::vector<TkreMediaPlayer*>>();
    KeyState.fill(0);
    KeyFlags.fill(false);
    MouseState = MouseStateAtStart;
    PrevMouseState = MouseStateAtStart;

    this->Caption = Caption;
    Windowed = !FullScreen;
    SetWindowProcWindowed(Windowed);
    this->FullScreen = !Windowed;
    AppActive = true;

    this->OnUpdate = OnUpdate;
    this->OnRender = OnRender;
    ShowFPS = false;
    GameTime = 0;
    FrameCount = 0;
    LastClock = timeGetTime();
    LastFPSTime = 0;

    if (ParentWindow && Windowed)
        Window = ParentWindow;
    else
        CreateEngineWindow(Width, Height, WindowStyle);

    InFrame = false;

    D3D = std::make_unique<TkreD3D>(Window, Width, Height, RefreshRate, TrueColor, FullScreen,
                                    HardwareVertexProcessing, DepthBuffer, StencilBuffer, VSync,
                                    RequireVertexShader2, MultiSampleType);
    if (D3D->Success) {
        ShadowVolume = std::make_unique<TShadowVolume>(D3D.get());
        // Shadows only when they were asked for and a stencil format was obtained.
        ShadowVolume->Enabled = D3D->StencilBuffer;
    } else {
        SetError(D3D->ErrorText);
    }
}

TkreEngine::~TkreEngine() {
    MediaPlayers.reset();
    ShadowVolume.reset();
    D3D.reset();
}

void TkreEngine::Run() {
    do {
        if (PeekMessageA(&Msg, nullptr, 0, 0, PM_NOREMOVE)) {
            QuitReceived = GetMessageA(&Msg, nullptr, 0, 0) == 0;
            TranslateMessage(&Msg);
            DispatchMessageA(&Msg);
        } else {
            RenderFrame();
        }
    } while (!QuitReceived);
}

void TkreEngine::RenderFrame() {
    if (!AppActive || InFrame) return;
    if (DeviceLost) {
        LostDeviceStep();
        return;
    }
    UpdateTiming();
    PrevMouseState = MouseState;
    MouseState = MouseInput;
    if (OnUpdate) {
        profile::Scope update(profile::Zone::Update);
        OnUpdate(FrameTime);
    }

    InFrameGuard guard(InFrame);
    if (FAILED(D3D->Device->BeginScene())) return; // skipped: nothing presented, not counted
    // Read only now: an update that switched the callbacks is drawn by the new renderer.
    if (OnRender) {
        profile::Scope render(profile::Zone::Render);
        OnRender(FrameTime);
    }
    if (ShowFPS) D3D->DrawText(0, 0, "FPS:" + std::to_string(FPS), 0xFFFFFFFF);
    D3D->Device->EndScene();
    const HRESULT presented = D3D->Device->Present(nullptr, nullptr, nullptr, nullptr);
    if (presented == D3DERR_DEVICELOST) DeviceLost = true;
    ++FrameCount;
}

// Replaces a frame while the device is lost. The clock is not read, so the first frame after
// recovery spans the whole lost period and the scenes catch up with the music.
void TkreEngine::LostDeviceStep() {
    const HRESULT hr = D3D->Device->TestCooperativeLevel();
    if (SUCCEEDED(hr)) return;
    if (hr == D3DERR_DEVICELOST) {
        Sleep(100);
    } else if (hr == D3DERR_DEVICENOTRESET) {
        if (SUCCEEDED(D3D->Device->Reset(&D3D->PresentParams))) {
            DeviceLost = false;
            ++DeviceResets;
        }
    }
}

void TkreEngine::UpdateTiming() {
    const std::uint32_t now = timeGetTime();
    FrameTime = now - LastClock; // modulo 2^32: a wrap of the counter changes nothing
    GameTime += FrameTime;
    LastClock = now;
    const std::uint32_t span = now - LastFPSTime;
    if (span >= 1000) {
        FPS = RoundedRate(FrameCount, span);
        FrameCount = 0;
        LastFPSTime = now;
    }
}

void TkreEngine::ResetClock() { LastClock = timeGetTime(); }

void TkreEngine::SetCallbacks(TkreFrameProc OnUpdate, TkreFrameProc OnRender) {
    this->OnUpdate = OnUpdate;
    this->OnRender = OnRender;
}

void TkreEngine::Quit() { PostMessageA(Window, WM_CLOSE, 0, 0); }

void TkreEngine::SetCursorVisible(bool Visible) {
    CursorVisible = Visible;
    SetWindowProcHideCursor(!Visible);
    if (Visible) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    } else {
        SetCursor(nullptr);
        if (D3D && D3D->Device) D3D->Device->ShowCursor(FALSE);
    }
}
