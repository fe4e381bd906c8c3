// The whole program run in this process with the virtual back ends (headless window, virtual
// clock, device-less sound), as the capture runs it, ending it from outside at a chosen moment:
// Escape, the window's close box, SIGTERM or SIGINT.
#pragma once

#include <cstdint>
#include <string>

namespace abuse {

enum class QuitKind { Escape, CloseBox, Terminate, Interrupt };
std::string KindName(QuitKind Kind);

// Where the quit comes: during loading (the pause before the music), after a frame given by its
// show time, in the frames around the change from part one to part two, or in the frame in
// which the show quits by itself.
enum class Where { Loading, ShowTime, PartChange, OwnEnd };

struct QuitMoment {
    QuitKind Kind = QuitKind::Escape;
    Where At = Where::ShowTime;
    std::uint32_t ShowMs = 0; // Where::ShowTime: the quit follows the frame that shows this time
    int Offset = 0;           // Where::PartChange: frames after the first frame of part two
};

struct QuitOutcome {
    int ExitCode = -1;            // as the program would exit: 128 + the signal after one
    bool Injected = false;        // the moment came before the show ended
    std::int64_t EventFrame = -1; // the frame after which the quit came (-1: during loading)
    std::int64_t FramesAfter = 0; // frames presented after the quit
    std::uint32_t MsAfter = 0;    // show time between the quit and the end of the main loop
    std::int64_t Frames = 0;      // frames in all
    bool ShutDown = false;        // every object of the show freed, the window gone
    bool HandlersRestored = false;
    std::string Missing; // what the shutdown left behind
};

constexpr int RunWidth = 48;
constexpr int RunHeight = 36;
// Two frames a second: the quit paths do not depend on the frame rate, and the fifty runs stay cheap.
constexpr int RunFps = 2;

// Runs the program from the production's data folder (DataDir) and quits it at Moment.
QuitOutcome RunAndQuit(const std::string& DataDir, const QuitMoment& Moment);

} // namespace abuse
