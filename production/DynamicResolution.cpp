#include "production/DynamicResolution.h"

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "win32/Platform.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

TDynamicResolution::TDynamicResolution(const TSettings& Settings) : Config(Settings) {}

float TDynamicResolution::Scale() const {
    return std::max(Config.Floor, 1.0f - static_cast<float>(Level) * Config.Step);
}

int TDynamicResolution::LowestLevel() const {
    const int Levels = static_cast<int>(std::ceil((1.0f - Config.Floor) / Config.Step - 1e-4f));
    return std::clamp(Levels, 0, static_cast<int>(BackOff.size()) - 2);
}

void TDynamicResolution::Reset() {
    ChangeTo(0);
    FramesSinceRaise = -1;
    BackOff.fill(0);
}

void TDynamicResolution::ChangeTo(int NewLevel) {
    Level = NewLevel;
    RecentLate = 0;
    HeadroomFrames = 0;
    OnTimeFrames = 0;
}

bool TDynamicResolution::AddFrame(float FrameMs) {
    const bool Late = FrameMs > Config.LateMs;
    const std::uint32_t WindowMask =
        Config.LateWindow >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << Config.LateWindow) - 1;
    RecentLate = ((RecentLate << 1) | (Late ? 1u : 0u)) & WindowMask;
    HeadroomFrames = FrameMs < Config.HeadroomMs ? HeadroomFrames + 1 : 0;
    OnTimeFrames = Late ? 0 : OnTimeFrames + 1;
    if (FramesSinceRaise >= 0 && ++FramesSinceRaise > Config.SettleFrames) {
        BackOff[static_cast<std::size_t>(Level + 1)] = 0; // the raise held: the next one waits the plain run
        FramesSinceRaise = -1;
    }

    if (std::popcount(RecentLate) >= Config.LateCount && Level < LowestLevel()) {
        // A raise undone this soon was one step too far for now: the next try waits longer.
        if (FramesSinceRaise >= 0) {
            int& Doublings = BackOff[static_cast<std::size_t>(Level + 1)];
            if ((1 << (Doublings + 1)) <= Config.MaxBackOff) ++Doublings;
            FramesSinceRaise = -1;
        }
        ChangeTo(Level + 1);
        return true;
    }
    if (Level > 0) {
        const int Doublings = BackOff[static_cast<std::size_t>(Level)];
        if (HeadroomFrames >= (Config.HeadroomRun << Doublings) ||
            OnTimeFrames >= (Config.ProbeRun << Doublings)) {
            ChangeTo(Level - 1);
            FramesSinceRaise = 0;
            return true;
        }
    }
    return false;
}

namespace {

bool Wanted = false;
bool Active = false;
float Forced = 0.0f;
float Current = 1.0f;
TDynamicResolution Controller;

// QUEN_RESOLUTION_LOG=FILE: one line a frame (show time, frame length, the processor time the
// whole process used in it, scale), for measuring the live show's frame rate and where its
// resolution settles. Closed by the exit.
std::FILE* FrameLog() {
    static std::FILE* const Log = [] {
        const char* Name = std::getenv("QUEN_RESOLUTION_LOG");
        std::FILE* File = Name && *Name ? std::fopen(Name, "w") : nullptr;
        if (File) std::fputs("game_ms,frame_ms,cpu_ms,scale\n", File);
        return File;
    }();
    return Log;
}

// The scale of the next frame when nothing new was measured.
float Settled() {
    return Forced > 0.0f ? Forced : Active ? Controller.Scale() : 1.0f;
}

std::string Lowered(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Text;
}

} // namespace

void SetDynamicResolution(bool On) {
    Wanted = On;
    if (!On) {
        Active = false;
        Current = Settled();
    }
}

bool DynamicResolutionWanted() {
    return Wanted;
}

bool StartDynamicResolution(const std::string& RendererName) {
    Controller.Reset();
    // A capture's clock is the virtual one: its frames are drawn at the full resolution always.
    Active =
        Wanted && platform::GetClockMode() == platform::ClockMode::Real && IsSoftwareRenderer(RendererName);
    Current = Settled();
    static bool Told = false;
    if (Active && !Told) {
        Told = true;
        std::fprintf(stderr,
                     "quenmere: software renderer (%s): the scene is drawn at a lower resolution when frames "
                     "run late (--full-resolution turns this off)\n",
                     RendererName.c_str());
    }
    return Active;
}

bool StartDynamicResolution() {
    D3DADAPTER_IDENTIFIER9 Identifier{};
    IDirect3D9* Direct3D = Engine && Engine->D3D ? Engine->D3D->Direct3D.Get() : nullptr;
    if (!Direct3D || FAILED(Direct3D->GetAdapterIdentifier(0, 0, &Identifier)))
        return StartDynamicResolution("");
    return StartDynamicResolution(std::string(Identifier.Description));
}

bool DynamicResolutionActive() {
    return Active;
}

bool IsSoftwareRenderer(const std::string& RendererName) {
    const std::string Name = Lowered(RendererName);
    // Mesa's rasterisers (also under zink or virgl's names for them), the classic swrast, the
    // software adapters other systems report, and the browsers' own (SwiftShader, under ANGLE's
    // name for it in a page).
    for (const char* Software : {"llvmpipe", "softpipe", "software rasterizer", "swrast", "lavapipe",
                                 "microsoft basic render", "gdi generic", "swiftshader"})
        if (Name.find(Software) != std::string::npos) return true;
    return Name.starts_with("swr ") || Name == "swr"; // OpenSWR
}

float InternalScale() {
    return Current;
}

float NextFrameScale(std::uint32_t FrameTimeMs, std::uint32_t GameTimeMs) {
    if (Active) Controller.AddFrame(static_cast<float>(FrameTimeMs));
    Current = Settled();
    if (std::FILE* Log = FrameLog()) {
        static double LastCpuMs = 0;
        timespec Now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
        const double CpuMs = static_cast<double>(Now.tv_sec) * 1e3 + static_cast<double>(Now.tv_nsec) / 1e6;
        std::fprintf(Log, "%u,%u,%.2f,%.3f\n", GameTimeMs, FrameTimeMs, CpuMs - LastCpuMs, Current);
        LastCpuMs = CpuMs;
    }
    return Current;
}

void ForceInternalScale(float Scale) {
    Forced = Scale > 0.0f ? std::min(Scale, 1.0f) : 0.0f;
    Current = Settled();
}

void ResetDynamicResolution() {
    Wanted = false;
    Active = false;
    Forced = 0.0f;
    Current = 1.0f;
    Controller.Reset();
}

std::int32_t ScaledSize(std::int32_t ScreenSize, float Scale) {
    return std::max<std::int32_t>(
        1, static_cast<std::int32_t>(std::lround(static_cast<float>(ScreenSize) * Scale)));
}
