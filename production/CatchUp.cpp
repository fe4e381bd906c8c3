#include "production/CatchUp.h"

#include "bass/BassPlatform.h"
#include "d3d9/DrawMode.h"
#include "engine/kreEngine.h"
#include "production/qmGlobals.h"
#include "win32/Platform.h"
#include "win32/QuitSignals.h"

#include <algorithm>

namespace {

std::uint32_t FrameStart(std::int64_t Frame) {
    return static_cast<std::uint32_t>(Frame * 1000 / RunAheadFps);
}

// Part two's last step asks the engine to quit in every update.
bool ShowEnded() {
    return ActivePart == 2 && Step >= 8;
}

} // namespace

bool RunAheadTo(std::uint32_t StartMs) {
    // No message is taken meanwhile, so nothing can change it: the frames run whatever state
    // the window was in.
    const bool WasActive = AppActive;
    AppActive = true;
    bool Reached = false;
    for (std::int64_t k = 0;; ++k) {
        const std::uint32_t At = std::min(FrameStart(k), StartMs);
        const std::uint32_t Next = std::min(FrameStart(k + 1), StartMs);
        // The frame before the last is drawn too: a frame that draws nothing (the hand-over to
        // part two) shows the picture before it.
        const bool Drawn = At == StartMs || Next == StartMs;
        platform::SetDrawMode(Drawn ? platform::DrawMode::Full : platform::DrawMode::Drawless);
        Engine->RenderFrame();
        if (ShowEnded() || platform::QuitSignal() != 0) break;
        if (At == StartMs) {
            Reached = true;
            break;
        }
        platform::AdvanceClock(Next - At);
        platform::PumpAudio(); // as a capture does after each frame
    }
    platform::SetDrawMode(platform::DrawMode::Full);
    AppActive = WasActive;
    return Reached;
}
