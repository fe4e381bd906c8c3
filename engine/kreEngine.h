// kreEngine: the engine object that owns the window, the device wrapper and the frame loop,
// the window procedure, and the input state it records.
#pragma once

#include "engine/kreClasses.h"
#include "win32/win32.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TkreD3D;

// Mouse state as the window procedure last saw it; zero until the first mouse message.
struct TMouseInput {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool Left = false;
    bool Right = false;
    bool Middle = false;
    bool Shift = false;
    bool Control = false;
    std::int16_t Wheel = 0;
    bool DoubleClick = false;
};

// The engine starts its per-frame copies with every byte at 255: X and Y read -1 and every flag
// reads true.
inline constexpr TMouseInput MouseStateAtStart{-1, -1, true, true, true, true, true, -1, true};

// A media player whose notifications the window procedure forwards; none exist in the show.
class TkreMediaPlayer {
public:
    virtual ~TkreMediaPlayer() = default;
    // True when LParam is this player's notification and it has taken the event.
    virtual bool HandleMediaEvent(LPARAM LParam) = 0;
};

// Indices of KeyFlags.
enum TKeyFlag {
    kfSpace,
    kfCtrl,
    kfShift,
    kfNumPlus,
    kfNumMinus,
    kfUp,
    kfDown,
    kfLeft,
    kfRight,
    kfNum9,
    kfNum3,
    kfNum1,
    kfNum7,
    KeyFlagCount
};

class TkreEngine : public TkreObject {
public:
    TkreEngine(HWND ParentWindow, std::int32_t Width, std::int32_t Height, std::int32_t RefreshRate, bool TrueColor,
               const std::string& Caption, TkreFrameProc OnUpdate, TkreFrameProc OnRender, bool FullScreen,
               bool HardwareVertexProcessing, bool DepthBuffer, bool StencilBuffer, bool VSync,
               bool RequireVertexShader2, std::int32_t MultiSampleType, DWORD WindowStyle);
    ~TkreEngine() override; // Destroy

    void Run();
    void RenderFrame();
    void UpdateTiming();
    void ResetClock();
    void SetCallbacks(TkreFrameProc OnUpdate, TkreFrameProc OnRender);
    void Quit();
    void SetCursorVisible(bool Visible);

    MSG Msg{};
    bool QuitReceived = false;
    bool InFrame = false;
    bool DeviceLost = false;
    // Resets that brought a lost device back: its back buffer may have been made anew since.
    std::uint32_t DeviceResets = 0;
    std::uint32_t FrameTime = 0;
    std::uint32_t LastFPSTime = 0;
    std::uint32_t LastClock = 0;
    std::uint32_t FrameCount = 0;
    std::uint32_t FPS = 0;
    TkreFrameProc OnUpdate = nullptr;
    TkreFrameProc OnRender = nullptr;
    std::string Caption;
    bool Windowed = true;
    bool FullScreen = false;
    bool CursorVisible = true;
    bool ShowFPS = false;
    std::uint32_t GameTime = 0;
    HWND Window = nullptr;
    std::unique_ptr<TkreD3D> D3D;
    std::int32_t CaptionHeight = 0;

private:
    void LostDeviceStep();
    void CreateEngineWindow(std::int32_t Width, std::int32_t Height, DWORD WindowStyle);
};

// The single engine; null until its constructor has returned.
extern std::unique_ptr<TkreEngine> Engine;

// Frames run only while this is true; the window procedure changes it.
extern bool AppActive;

extern std::array<BYTE, 256> KeyState;
extern std::array<bool, KeyFlagCount> KeyFlags;
extern TMouseInput MouseInput;
extern TMouseInput MouseState;
extern TMouseInput PrevMouseState;
// Created and freed by the engine; the players in it are not owned by the list.
extern std::unique_ptr<std::vector<TkreMediaPlayer*>> MediaPlayers;

LRESULT kreWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

// The window procedure's own copies of the engine's mode and cursor choice.
void SetWindowProcWindowed(bool Windowed);
void SetWindowProcHideCursor(bool Hide);
// The low byte of the last WM_CHAR.
BYTE LastCharacter();
