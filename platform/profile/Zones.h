// Zones: where a frame's time goes, for the benchmarks. Code marks a stretch of work with a
// scope naming its zone; time is charged to the innermost open zone only, so the zones of a
// frame add up to the frame's marked time without counting anything twice. Measuring is off
// unless a benchmark turns it on; then a scope costs two clock reads.
//
// Only the thread that runs the show is measured (the music's decoder thread never marks).
#pragma once

#include <array>
#include <cstdint>

namespace profile {

enum class Zone : int {
    // A frame
    Update,  // the frame's update callback: timelines, effects, the tiles
    Render,  // the render callback's own work: matrices, the order of drawing, calls to the device
    Shadow,  // shadow volumes: edges, extrusion, the upload of the volume
    State,   // the device's state tracking before a draw: shader key, programs, uniforms, bindings
    Driver,  // inside OpenGL for draws and uploads (llvmpipe bins vertices here)
    Wait,    // waiting for the renderer: the finished picture read back or shown
    // Start-up
    LoadArchive,
    LoadTextures,
    LoadModels,
    LoadShader,
    LoadMusic,
    Count
};

constexpr int ZoneCount = static_cast<int>(Zone::Count);
using ZoneTimes = std::array<std::int64_t, ZoneCount>; // nanoseconds per zone

const char* ZoneName(Zone Which);

// Turns measuring on or off; turning it on clears the totals.
void SetEnabled(bool Enabled);
bool Enabled();
// The totals since the last call (or since measuring began), then starts them again from zero.
ZoneTimes Take();

namespace detail {
extern bool On;
void Enter(Zone Which);
void Leave();
} // namespace detail

// Charges the time until it ends to Which (minus inner scopes). Cheap when measuring is off.
class Scope {
public:
    explicit Scope(Zone Which) : Active(detail::On) {
        if (Active) detail::Enter(Which);
    }
    ~Scope() {
        if (Active) detail::Leave();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool Active;
};

} // namespace profile
